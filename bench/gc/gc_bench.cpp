// Time per collection for a heap of live Blocks of a given size.
//
//   bench_gc_bench [MB ...]      (default: 10 100)
//
// The heap is a list whose element Blocks (32 slots each) hold records of
// two fields: an integer and a string Descriptor, so marking threads every
// Block, records a qualifier per record and compacts the string region too.
// The first collection also drops an equal amount of garbage interleaved
// with the live Blocks (everything moves); the later ones find only live
// data.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "interp/registers.h"
#include "platform/memory.h"
#include "startup/program.h"
#include "values/regions.h"

namespace {
constexpr uint32_t SLOTS = 32;
constexpr int STEADY_RUNS = 5;

double now_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void set_up_interpreter_state(addr_t globals) {
  main_stack = static_alloc(4096);
  std::memset(at(main_stack), 0, sizeof(CoexprBlock));
  at<CoexprBlock>(main_stack)->type = TypeCoexpr;
  at<CoexprBlock>(main_stack)->refresh = Descriptor::null();
  main_coexpr = current_coexpr = Descriptor::of_block(TypeCoexpr, main_stack);
  stack_top = main_stack + sizeof(CoexprBlock) - 4;
  program.globals = globals;
  program.global_count = 1;
  program.statics = 0;
  program.static_count = 0;
}

// Builds about mb megabytes of live Blocks (and as much garbage) under one
// reservation; returns the live bytes of the block region.
uint64_t build_heap(uint64_t mb, addr_t ctor) {
  const uint32_t per_elem = list_elem_block_bytes(SLOTS) + SLOTS * 2 * record_block_bytes(2);
  const uint64_t elems = mb * 1024 * 1024 / (list_elem_block_bytes(SLOTS) + SLOTS * record_block_bytes(2));
  const char text[] = "characters";
  if (reserve_block(static_cast<uint32_t>(sizeof(ListBlock) + elems * per_elem)) != ST_OK ||
      reserve_string(static_cast<uint32_t>(elems * SLOTS * 2 * 4)) != ST_OK) {
    std::fprintf(stderr, "cannot reserve %llu MB\n", static_cast<unsigned long long>(mb));
    std::exit(1);
  }
  Descriptor* root = at<Descriptor>(program.globals);
  addr_t list = alloc_list(static_cast<word_t>(elems * SLOTS));
  *root = Descriptor::of_block(TypeList, list);
  addr_t prev = 0;
  for (uint64_t e = 0; e < elems; ++e) {
    addr_t elem = alloc_list_elem(SLOTS, 0, SLOTS);
    if (prev) {
      at<ListElemBlock>(elem)->prev = Descriptor::of_block(TypeListElem, prev);
      at<ListElemBlock>(prev)->next = Descriptor::of_block(TypeListElem, elem);
    } else {
      at<ListBlock>(list)->first = Descriptor::of_block(TypeListElem, elem);
    }
    for (uint32_t s = 0; s < SLOTS; ++s) {
      alloc_record(2, ctor);  // garbage
      alloc_string(text, 4);  // garbage
      addr_t r = alloc_record(2, ctor);
      at<RecordBlock>(r)->field[0] = Descriptor::of_integer(static_cast<word_t>(s));
      at<RecordBlock>(r)->field[1] = Descriptor::of_string(4, alloc_string(text + 4, 4));
      at<ListElemBlock>(elem)->slot[s] = Descriptor::of_block(TypeRecord, r);
    }
    prev = elem;
  }
  at<ListBlock>(list)->last = Descriptor::of_block(TypeListElem, prev);
  return sizeof(ListBlock) + elems * (list_elem_block_bytes(SLOTS) + SLOTS * record_block_bytes(2));
}

void run(uint64_t mb) {
  if (!init_regions(0, 4096, 65536, 1 << 20, 1 << 20)) {
    std::fprintf(stderr, "cannot create the regions\n");
    std::exit(1);
  }
  addr_t globals = static_alloc(8);
  *at<Descriptor>(globals) = Descriptor::null();
  set_up_interpreter_state(globals);
  addr_t ctor = static_data_alloc(sizeof(ProcBlock));
  uint64_t live = build_heap(mb, ctor);

  double t0 = now_ms();
  collect_garbage(GC_EXPLICIT);
  double first = now_ms() - t0;
  if (block_region.used() != live) {
    std::fprintf(stderr, "live bytes %u, expected %llu\n", block_region.used(), static_cast<unsigned long long>(live));
    std::exit(1);
  }
  std::vector<double> steady;
  for (int i = 0; i < STEADY_RUNS; ++i) {
    t0 = now_ms();
    collect_garbage(GC_EXPLICIT);
    steady.push_back(now_ms() - t0);
  }
  double best = steady[0], sum = 0;
  for (double t : steady) {
    sum += t;
    if (t < best) best = t;
  }
  std::printf(
      "%6.1f MB live Blocks (%5.1f MB strings): first collection (half garbage) %8.1f ms; "
      "live only: mean %8.1f ms, best %8.1f ms\n",
      live / 1048576.0, string_region.used() / 1048576.0, first, sum / STEADY_RUNS, best);
}
}  // namespace

int main(int argc, char** argv) {
  if (!image_reserve()) return 1;
  if (argc < 2) {
    run(10);
    run(100);
  }
  for (int i = 1; i < argc; ++i) run(std::strtoull(argv[i], nullptr, 10));
  return 0;
}
