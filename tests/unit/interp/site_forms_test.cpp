#include "interp/site_forms.h"

#include <gtest/gtest.h>

#include "interp/fused_forms.h"
#include "platform/memory.h"
#include "startup/program.h"

namespace {
// A code area of its own above the break: n sites of 16 bytes, each
// PUSH_NULL; a push of i; PUSH_INT 1000 + i; ADD.
struct CodeArea {
  addr_t base = 0;
  const LoadedProgram saved = program;
  addr_t saved_break = 0;
  explicit CodeArea(int n) {
    EXPECT_TRUE(image_reserve());
    saved_break = program_break();
    base = (program_break() + 15) & ~addr_t{15};
    EXPECT_TRUE(set_program_break(base + 16 * static_cast<addr_t>(n) + 16));
    program.code_base = base;
    program.records = base + 16 * static_cast<addr_t>(n);
  }
  addr_t site(int i) const { return base + 16 * static_cast<addr_t>(i); }
  void write_sum(int i, Opcode push) const {
    const addr_t at = site(i);
    write_half(at, OP_PUSH_NULL);
    write_half(at + 2, push);
    write_word(at + 4, i);
    write_half(at + 8, OP_PUSH_INT);
    write_word(at + 10, 1000 + i);
    write_half(at + 14, OP_ADD);
  }
  site_forms::Form& read(int i) const {
    return site_forms::read_site(site(i), site(i) + 2, site_forms::Shape::EXPRESSION);
  }
  ~CodeArea() {
    site_forms::forget();
    program = saved;
    set_program_break(saved_break);
  }
};

// The push of site i: a local (a form), a global not yet fetched (read
// again later), or DUP (never a form).
Opcode push_of(int i) { return i % 3 == 0 ? OP_LOCAL_VAR : i % 3 == 1 ? OP_GLOBAL_VAR_N : OP_DUP; }
}  // namespace

// Every site read keeps its own form while the table grows to thousands of
// sites, whose places collide in it; a site that can never be a form is
// marked so.
TEST(SiteForms, EachSiteKeepsItsOwnFormAsTheTableGrows) {
  constexpr int N = 3000;
  CodeArea code(N);
  for (int i = 0; i < N; ++i) code.write_sum(i, push_of(i));
  for (int i = 0; i < N; ++i) code.read(i);
  for (int i = 0; i < N; ++i) {
    const site_forms::Form& f = site_forms::form_at(code.site(i));
    EXPECT_EQ(site_forms::never(code.site(i)), push_of(i) == OP_DUP) << i;
    if (push_of(i) != OP_LOCAL_VAR) {
      EXPECT_EQ(f.state, site_forms::UNREAD) << i;
    } else {
      ASSERT_EQ(f.state, site_forms::FITS) << i;
      EXPECT_EQ(f.site, code.site(i));
      EXPECT_EQ(f.kind, site_forms::OPERATION);
      EXPECT_EQ(f.op, OP_ADD);
      EXPECT_EQ(f.end, code.site(i) + 16);
      EXPECT_EQ(f.first[0].kind, site_forms::LOCAL);
      EXPECT_EQ(static_cast<addr_t>(f.first[0].n), local_var_place(0, i));
      EXPECT_EQ(f.second[0].kind, site_forms::CONSTANT);
      EXPECT_EQ(f.second[0].n, 1000 + i);
    }
  }
}

// A global fetched by name becomes a push the form can take: the site is
// read again and then kept. Forms are dropped with the program.
TEST(SiteForms, UnreadSitesAreReadAgainAndFormsGoWithTheProgram) {
  CodeArea code(4);
  code.write_sum(1, OP_GLOBAL_VAR_N);
  EXPECT_EQ(code.read(1).state, site_forms::UNREAD);
  write_half(code.site(1) + 2, OP_GLOBAL_VAR);
  EXPECT_EQ(code.read(1).state, site_forms::FITS);
  EXPECT_EQ(site_forms::form_at(code.site(1)).second[0].n, 1001);
  EXPECT_EQ(site_forms::form_at(code.site(1)).first[0].kind, site_forms::FIXED);
  write_half(code.site(0) + 2, OP_DUP);
  code.read(0);
  EXPECT_TRUE(site_forms::never(code.site(0)));
  site_forms::forget();
  EXPECT_EQ(site_forms::form_at(code.site(1)).state, site_forms::UNREAD);
  EXPECT_FALSE(site_forms::never(code.site(0)));
  // Another program at the same place: nothing of the first is kept.
  code.write_sum(2, OP_LOCAL_VAR);
  code.read(2);
  program.records += 2;
  code.write_sum(3, OP_LOCAL_VAR);
  code.read(3);
  EXPECT_EQ(site_forms::form_at(code.site(2)).state, site_forms::UNREAD);
  EXPECT_EQ(site_forms::form_at(code.site(3)).state, site_forms::FITS);
}
