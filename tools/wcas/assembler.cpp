// The wcode assembler. Two walks over the lines: the first collects every
// declaration (procedures, records, fields, globals, labels, literals) and
// checks the syntax; then the identifier strings are entered in the
// translator's order; the second walk lays out the code part in source order.
#include "wcas/assembler.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "wcas/text.h"
#include "wcode/wcode.h"

namespace wcas {

using namespace wcode;

std::string format_diagnostic(std::string_view file, const Diagnostic& d) {
  return std::string(file) + ":" + std::to_string(d.line) + ": error: " + d.message;
}

namespace {

using Label = CodeBuilder::Label;

// One .proc or .record. The first walk fills in the names and labels, run() then sets static_base,
// and open_proc() sets entry and block in the second walk, so those two mean nothing earlier.
struct Proc {
  int line = 0;
  std::string name;
  bool record = false;
  std::vector<std::string> params, locals, statics;  // a record's fields are its params
  std::vector<int> field_numbers;                    // records only
  bool list_param = false;
  std::optional<int64_t> first_static;
  std::string entry_label;
  int entry_line = 0;
  bool code_started = false;
  int record_number = 0;
  // Each block has its own labels, so two procedures can both use the same label name.
  std::map<std::string, Label> labels;
  std::optional<Label> entry;
  bool entry_pending = false;  // entry is the next instruction
  uint32_t block = 0;
  int32_t static_base = 0;  // effective first_static
};

enum class GlobalKind { Proc, Builtin, Null, Int, String, Raw };
struct Global {
  int line = 0;
  std::string name;
  GlobalKind kind = GlobalKind::Null;
  std::string text;  // procedure name or string value
  // a is the number of a built-in or the value of an int; a raw descriptor uses a and b as its two
  // words.
  int64_t a = 0, b = 0;
};

// Together the limits admit signed and unsigned spellings: -1 and 4294967295 both pass and store
// the same 32 bits.
constexpr int64_t WORD_MIN = -(int64_t(1) << 31);
constexpr int64_t WORD_MAX = (int64_t(1) << 32) - 1;  // words may be written as unsigned bit patterns

// Assembles one source. No member is reset, so run() serves once per object. The order is fixed:
// declare() for every line, static bases, enter_strings(), emit() for every line, then the module;
// each step relies on what the earlier ones left in the members.
class Assembler {
 public:
  bool run(std::string_view source, std::vector<uint8_t>& image, std::vector<Diagnostic>& errors);

 private:
  // Errors are collected instead of thrown, so one run can report several; each caller decides
  // whether to go on.
  void error(int line, std::string msg) { errors_.push_back({line, std::move(msg)}); }
  // The pointer is into procs_, which may move when declare_block() adds to it, so it must not be
  // kept from line to line.
  Proc* current() { return cur_ >= 0 ? &procs_[size_t(cur_)] : nullptr; }
  // Labels above the first block belong to no procedure and go to top_labels_.
  std::map<std::string, Label>& scope() { return cur_ >= 0 ? procs_[size_t(cur_)].labels : top_labels_; }

  // First walk.
  void declare(const SourceLine& l);
  void declare_directive(const SourceLine& l);
  void declare_instruction(const SourceLine& l);
  void define_label(int line, const std::string& name);
  bool procedure_declaration_allowed(const SourceLine& l);
  // Every directive, with the operand counts checked before its handlers
  // run and what each walk does with it.
  struct Directive {
    std::string_view name;
    size_t min_args, max_args;
    enum Place { Anywhere, Procedure, OpensBlock } place;  // Procedure: a declaration of the current one
    bool image_data;                                       // allowed after .image
    // A null handler in either walk means that the directive has nothing to do there.
    void (Assembler::*declare)(const SourceLine&);         // first walk
    void (Assembler::*emit)(const SourceLine&);            // second walk
  };
  static const Directive* directive_named(std::string_view name);
  // The directives' handlers of the first walk, after their operand count is checked.
  void declare_block(const SourceLine& l);
  void declare_names(const SourceLine& l);
  void declare_first_static(const SourceLine& l);
  void declare_entry(const SourceLine& l);
  void declare_global(const SourceLine& l);
  void declare_fields(const SourceLine& l);
  void declare_file(const SourceLine& l);
  void declare_strings(const SourceLine& l);
  void declare_version(const SourceLine& l);
  void declare_trace(const SourceLine& l);
  void declare_header(const SourceLine& l);
  void declare_truncate(const SourceLine& l);
  void declare_image(const SourceLine& l);
  void declare_constant(const SourceLine& l);
  void declare_data(const SourceLine& l);
  // From the first code line on, procedure_declaration_allowed() refuses every declaration of the
  // procedure but .entry. Outside a block there is nothing to record.
  void code_line(const SourceLine&) {
    if (Proc* p = current()) p->code_started = true;
  }
  void enter_strings();
  // Second walk.
  void emit(const SourceLine& l);
  // The directives' handlers of the second walk.
  void emit_constant(const SourceLine& l);
  void emit_small(const SourceLine& l);
  void emit_words(const SourceLine& l);
  void emit_desc(const SourceLine& l);
  void emit_align(const SourceLine& l);
  void emit_file(const SourceLine& l);
  void emit_line(const SourceLine& l);
  void emit_instruction(const SourceLine& l);
  void open_proc(int index);
  void close_proc();
  void bind_pending_entry();
  std::optional<Label> find_label(int line, const std::string& name);
  bool build_module(Module& m);

  // Operand helpers.
  bool want_args(const SourceLine& l, size_t min, size_t max);
  bool integer_arg(const SourceLine& l, size_t i, int64_t lo, int64_t hi, int64_t& v);
  bool name_arg(const SourceLine& l, size_t i, std::string& out);

  std::vector<SourceLine> lines_;
  std::vector<Diagnostic> errors_;
  std::vector<Proc> procs_;
  std::map<std::string, int> proc_by_name_;
  std::map<std::string, Label> top_labels_;
  std::vector<Global> globals_;
  std::map<std::string, int> global_by_name_;
  // A field's place here is its number, shared by all records and the FIELD instruction.
  std::vector<std::string> fields_;
  std::map<std::string, int> field_by_name_;
  std::vector<std::string> files_, literals_;
  // Pairs of a header field's index and its word, kept until the image is encoded.
  std::vector<std::pair<int, uint32_t>> header_overrides_;
  std::optional<std::pair<int, int64_t>> truncate_;  // line, size
  Version version_ = make_version(VERSION);
  int32_t trace_ = 0;
  std::optional<std::string> initial_strings_;
  bool image_mode_ = false;
  int records_ = 0;
  int32_t static_total_ = 0;
  // Index into procs_, or -1 before the first block. Both walks set it at the same source lines,
  // so a label is looked up in the scope where it was defined.
  int cur_ = -1;
  CodeBuilder code_;
  StringPool pool_;
};

bool is_directive(const std::string& head) { return !head.empty() && head[0] == '.'; }

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// ---- Operand helpers ----------------------------------------------------------

bool Assembler::want_args(const SourceLine& l, size_t min, size_t max) {
  if (l.args.size() >= min && l.args.size() <= max) return true;
  std::string n = min == max ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(max);
  // A maximum this large stands for no limit, as ANY does in the directive table, and would make
  // no sense in the message.
  if (max > 1000) n = "at least " + std::to_string(min);
  error(l.number, l.head + " takes " + n + " operand" + (max == 1 && min == 1 ? "" : "s") + ", not " +
                      std::to_string(l.args.size()));
  return false;
}

// Both bounds are inclusive. Failure is already reported when this returns false, so callers just
// stop; v may hold the rejected number.
bool Assembler::integer_arg(const SourceLine& l, size_t i, int64_t lo, int64_t hi, int64_t& v) {
  const Token& t = l.args[i];
  if (t.kind != Token::Word || !parse_integer(t.text, v)) {
    error(l.number, l.head + ": expected an integer, not " + (t.kind == Token::String ? quote(t.text) : t.text));
    return false;
  }
  if (v < lo || v > hi) {
    error(l.number, l.head + ": " + t.text + " is out of range " + std::to_string(lo) + ".." + std::to_string(hi));
    return false;
  }
  return true;
}

// A name is a word or a quoted string.
bool Assembler::name_arg(const SourceLine& l, size_t i, std::string& out) {
  out = l.args[i].text;
  // A quoted empty string is accepted as a name; only an empty bare word is refused.
  if (l.args[i].kind == Token::Word && out.empty()) {
    error(l.number, l.head + ": expected a name");
    return false;
  }
  return true;
}

// ---- First walk ----------------------------------------------------------------

void Assembler::define_label(int line, const std::string& name) {
  auto& s = scope();
  if (s.count(name)) {
    error(line, "label " + name + " defined twice");
    return;
  }
  // The label has no offset yet. Creating it in the first walk lets code refer forward to it; the
  // second walk binds it.
  s[name] = code_.new_label();
}

void Assembler::declare(const SourceLine& l) {
  const Directive* d = is_directive(l.head) ? directive_named(l.head) : nullptr;
  // Lines without a head pass, so blank lines and bare labels are still accepted in image mode.
  if (image_mode_ && !l.head.empty() && !(d && d->image_data)) {
    error(l.number, l.head + " is not allowed after .image (only .byte, .half and .word)");
    return;
  }
  if (is_directive(l.head)) {
    // Reported, but the directive is declared all the same, so that later lines do not fail for
    // want of it.
    if (l.line_mark) error(l.number, "a line mark belongs to an instruction, not to " + l.head);
    declare_directive(l);
  } else {
    if (!l.label.empty()) define_label(l.number, l.label);
    if (!l.head.empty()) declare_instruction(l);
  }
}

void Assembler::declare_instruction(const SourceLine& l) {
  int op = opcode_by_name(upper(l.head));
  if (op < 0) {
    error(l.number, "unknown instruction " + l.head);
    return;
  }
  code_line(l);
  const OpcodeInfo& info = opcode_info[size_t(op)];
  // The literal is only noted here, as strings enter the pool in a fixed order once all lines are
  // read. The one quoted operand stands for the length and the offset that the instruction takes.
  if (op == OP_PUSH_STR_REL && l.args.size() == 1 && l.args[0].kind == Token::String) {
    literals_.push_back(l.args[0].text);
    return;
  }
  if (l.args.size() != info.operand_count) {
    std::string want = std::to_string(info.operand_count) + " operand" + (info.operand_count == 1 ? "" : "s");
    if (op == OP_PUSH_STR_REL) want = "a string literal or 2 operands";
    error(l.number, l.head + " takes " + want + ", not " + std::to_string(l.args.size()));
  }
}

// ---- Directives ----------------------------------------------------------------

const Assembler::Directive* Assembler::directive_named(std::string_view name) {
  constexpr size_t ANY = SIZE_MAX;
  // One row for each directive, the last two columns being its handlers in the first and second
  // walk. .file has both: the name is needed early for the order of strings, but its code offset
  // is known only in the second walk. .align and .line concern offsets alone and so are not
  // declared.
  static const Directive table[] = {
      {".proc", 1, 1, Directive::OpensBlock, false, &Assembler::declare_block, nullptr},
      {".record", 1, ANY, Directive::OpensBlock, false, &Assembler::declare_block, nullptr},
      {".param", 1, ANY, Directive::Procedure, false, &Assembler::declare_names, nullptr},
      {".listparam", 1, 1, Directive::Procedure, false, &Assembler::declare_names, nullptr},
      {".local", 1, ANY, Directive::Procedure, false, &Assembler::declare_names, nullptr},
      {".static", 1, ANY, Directive::Procedure, false, &Assembler::declare_names, nullptr},
      {".first_static", 1, 1, Directive::Procedure, false, &Assembler::declare_first_static, nullptr},
      {".entry", 1, 1, Directive::Procedure, false, &Assembler::declare_entry, nullptr},
      {".global", 2, 4, Directive::Anywhere, false, &Assembler::declare_global, nullptr},
      {".field", 1, ANY, Directive::Anywhere, false, &Assembler::declare_fields, nullptr},
      {".file", 1, 1, Directive::Anywhere, false, &Assembler::declare_file, &Assembler::emit_file},
      {".strings", 1, 1, Directive::Anywhere, false, &Assembler::declare_strings, nullptr},
      {".version", 1, 1, Directive::Anywhere, false, &Assembler::declare_version, nullptr},
      {".trace", 1, 1, Directive::Anywhere, false, &Assembler::declare_trace, nullptr},
      {".header", 2, 2, Directive::Anywhere, false, &Assembler::declare_header, nullptr},
      {".truncate", 1, 1, Directive::Anywhere, false, &Assembler::declare_truncate, nullptr},
      {".image", 0, 0, Directive::Anywhere, false, &Assembler::declare_image, nullptr},
      {".cset", 2, 2, Directive::Anywhere, false, &Assembler::declare_constant, &Assembler::emit_constant},
      {".real", 2, 2, Directive::Anywhere, false, &Assembler::declare_constant, &Assembler::emit_constant},
      {".byte", 1, ANY, Directive::Anywhere, true, &Assembler::declare_data, &Assembler::emit_small},
      {".half", 1, ANY, Directive::Anywhere, true, &Assembler::declare_data, &Assembler::emit_small},
      {".word", 1, ANY, Directive::Anywhere, true, &Assembler::declare_data, &Assembler::emit_words},
      {".desc", 2, 2, Directive::Anywhere, false, &Assembler::declare_data, &Assembler::emit_desc},
      {".align", 0, 0, Directive::Anywhere, false, nullptr, &Assembler::emit_align},
      {".line", 1, 1, Directive::Anywhere, false, nullptr, &Assembler::emit_line},
  };
  for (const Directive& d : table)
    if (d.name == name) return &d;
  return nullptr;
}

void Assembler::declare_directive(const SourceLine& l) {
  const Directive* d = directive_named(l.head);
  // A block's label is the Block's, defined once the block is.
  if ((!d || d->place != Directive::OpensBlock) && !l.label.empty()) define_label(l.number, l.label);
  if (!d) return error(l.number, "unknown directive " + l.head);
  // These two tests come before the handlers, which therefore use current() without a null check
  // and read operands up to the minimum count without looking at the size.
  if (d->place == Directive::Procedure && !procedure_declaration_allowed(l)) return;
  if (!want_args(l, d->min_args, d->max_args)) return;
  if (d->declare) (this->*d->declare)(l);
}

// Whether a declaration of the current procedure (.param, .local, ...) may
// stand here; reports why not.
bool Assembler::procedure_declaration_allowed(const SourceLine& l) {
  const std::string& d = l.head;
  Proc* p = current();
  // A record takes its fields from its own line, so declarations of this kind have no place in it.
  if (!p || p->record) {
    error(l.number, d + " outside a procedure");
    return false;
  }
  // .entry is excepted because it only names a label and may follow the code it points to.
  if (p->code_started && d != ".entry") {
    error(l.number, d + " after the code of procedure " + p->name + " began");
    return false;
  }
  // Later .local and .static lines are still allowed, since they do not add parameters.
  if (p->list_param && (d == ".param" || d == ".listparam")) {
    error(l.number, d + ": the list parameter must be the last parameter");
    return false;
  }
  return true;
}

// .proc name | .record name field ...
void Assembler::declare_block(const SourceLine& l) {
  Proc p;
  p.line = l.number;
  p.record = l.head == ".record";
  // p is built aside and joins procs_ only when it has a usable, unused name. After an error here
  // cur_ still points to the previous block, and the following lines are declared there.
  if (!name_arg(l, 0, p.name)) return;
  if (auto it = proc_by_name_.find(p.name); it != proc_by_name_.end()) {
    error(l.number, "procedure or record " + p.name + " already defined at line " +
                        std::to_string(procs_[size_t(it->second)].line));
    return;
  }
  if (p.record) {
    // Records are numbered from 1 in source order, apart from their index in procs_.
    p.record_number = ++records_;
    for (size_t i = 1; i < l.args.size(); ++i) {
      std::string f;
      if (!name_arg(l, i, f)) continue;
      for (const std::string& g : p.params)
        if (g == f) error(l.number, "field " + f + " appears twice in record " + p.name);
      // A repeated field is added even though it was reported, which keeps params and
      // field_numbers equally long.
      p.params.push_back(f);
      // A field known from an earlier record or .field keeps its number. After a record with x and
      // y, a record with y and z gets the numbers 1 and 2.
      if (!field_by_name_.count(f)) {
        field_by_name_[f] = int(fields_.size());
        fields_.push_back(f);
      }
      p.field_numbers.push_back(field_by_name_[f]);
    }
  }
  proc_by_name_[p.name] = int(procs_.size());
  procs_.push_back(std::move(p));
  cur_ = int(procs_.size()) - 1;
  // Must follow the change of cur_, so that the label lands in the new block's own scope, where
  // emit() looks for it.
  if (!l.label.empty()) define_label(l.number, l.label);
}

// .param, .listparam, .local, .static: names of the current procedure
void Assembler::declare_names(const SourceLine& l) {
  const std::string& d = l.head;
  Proc* p = current();
  // .param and .listparam share one list, so the parameters keep their source order.
  auto& list = d == ".local" ? p->locals : d == ".static" ? p->statics : p->params;
  for (size_t i = 0; i < l.args.size(); ++i) {
    std::string n;
    if (name_arg(l, i, n)) list.push_back(n);
  }
  if (d == ".listparam") p->list_param = true;
}

void Assembler::declare_first_static(const SourceLine& l) {
  int64_t v;
  if (integer_arg(l, 0, WORD_MIN, WORD_MAX, v)) current()->first_static = v;
}

void Assembler::declare_entry(const SourceLine& l) {
  // Only the name is kept, because the label may be defined further down; open_proc() looks it up.
  // A later .entry replaces an earlier one.
  current()->entry_label = l.args[0].text;
  current()->entry_line = l.number;
}

// .global name kind [operands]
void Assembler::declare_global(const SourceLine& l) {
  Global g;
  g.line = l.number;
  if (!name_arg(l, 0, g.name)) return;
  std::string kind = l.args[1].text;
  // The table demands at least two operands, so the subtraction cannot wrap.
  size_t extra = l.args.size() - 2;
  auto bad = [&] { error(l.number, ".global: wrong operands for kind " + kind); };
  if (kind == "proc") {
    g.kind = GlobalKind::Proc;
    if (extra > 1) return bad();
    // Without a third operand the global and its procedure share a name. Whether the procedure
    // exists is left to build_module(), so it may be declared later.
    g.text = extra ? l.args[2].text : g.name;
  } else if (kind == "builtin") {
    g.kind = GlobalKind::Builtin;
    if (extra > 1) return bad();
    std::string b = extra ? l.args[2].text : g.name;
    // The operand may be a number or a name. 0 is the lookup's answer for an unknown name, while a
    // 0 written as a number is taken as it stands.
    if (!parse_integer(b, g.a)) {
      g.a = builtin_number(b);
      if (g.a == 0) return error(l.number, ".global: no built-in function named " + b);
    } else if (g.a < WORD_MIN || g.a > WORD_MAX) {
      return error(l.number, ".global: built-in number " + b + " is out of range");
    }
  } else if (kind == "null") {
    if (extra) return bad();
  } else if (kind == "int") {
    g.kind = GlobalKind::Int;
    // The count is tested first, so operand 2 exists when it is read. integer_arg() has reported
    // its own error, so bad() is called only for a wrong count.
    if (extra != 1 || !integer_arg(l, 2, WORD_MIN, WORD_MAX, g.a)) return extra != 1 ? bad() : void();
  } else if (kind == "string") {
    g.kind = GlobalKind::String;
    if (extra != 1 || l.args[2].kind != Token::String) return bad();
    g.text = l.args[2].text;
  } else if (kind == "desc") {
    g.kind = GlobalKind::Raw;
    if (extra != 2) return bad();
    if (!integer_arg(l, 2, WORD_MIN, WORD_MAX, g.a) || !integer_arg(l, 3, WORD_MIN, WORD_MAX, g.b)) return;
  } else {
    return error(l.number, ".global: unknown kind " + kind + " (proc, builtin, null, int, string or desc)");
  }
  // With a repeated name emplace keeps the first index: each global gets a slot, but instructions
  // that use the name reach the first one.
  global_by_name_.emplace(g.name, int(globals_.size()));
  globals_.push_back(std::move(g));
}

void Assembler::declare_fields(const SourceLine& l) {
  for (size_t i = 0; i < l.args.size(); ++i) {
    std::string f;
    // Declaring fields ahead of the records fixes their numbers; a field already known is passed
    // over.
    if (name_arg(l, i, f) && !field_by_name_.count(f)) {
      field_by_name_[f] = int(fields_.size());
      fields_.push_back(f);
    }
  }
}

void Assembler::declare_file(const SourceLine& l) { files_.push_back(l.args[0].text); }

void Assembler::declare_strings(const SourceLine& l) {
  if (initial_strings_) return error(l.number, ".strings given twice");
  initial_strings_ = l.args[0].text;
}

void Assembler::declare_version(const SourceLine& l) {
  if (l.args[0].text.size() > VERSION_SIZE) return error(l.number, ".version: longer than 64 bytes");
  version_ = make_version(l.args[0].text);
}

void Assembler::declare_trace(const SourceLine& l) {
  int64_t v;
  if (integer_arg(l, 0, WORD_MIN, WORD_MAX, v)) trace_ = int32_t(v);
}

void Assembler::declare_header(const SourceLine& l) {
  int f = header_field_by_name(l.args[0].text);
  if (f < 0) return error(l.number, ".header: unknown field " + l.args[0].text);
  int64_t v;
  // Kept until the image is encoded, since the encoder writes the header itself.
  if (integer_arg(l, 1, WORD_MIN, WORD_MAX, v)) header_overrides_.push_back({f, uint32_t(v)});
}

void Assembler::declare_truncate(const SourceLine& l) {
  int64_t v;
  if (integer_arg(l, 0, 0, WORD_MAX, v)) truncate_ = {l.number, v};
}

void Assembler::declare_image(const SourceLine& l) {
  if (cur_ >= 0 || !globals_.empty() || !code_.code().empty()) return error(l.number, ".image must come first");
  // From here on declare() admits only the data directives, and run() hands out the bytes they
  // produce without a header or tables.
  image_mode_ = true;
}

// .cset LABEL "members" | .real LABEL number
void Assembler::declare_constant(const SourceLine& l) {
  code_line(l);
  // The label is the first operand, not the prefix of the line, which declare_directive() has
  // already defined if there was one.
  define_label(l.number, l.args[0].text);
  if (l.head == ".cset" && l.args[1].kind != Token::String) error(l.number, ".cset: expected a string literal");
}

void Assembler::declare_data(const SourceLine& l) { code_line(l); }

// Identifier strings in the translator's order: file names, field names,
// global names, the names of each procedure (global order), literals.
void Assembler::enter_strings() {
  // Bytes given by .strings form the start of the pool, so they must be in place before the first
  // string is entered.
  if (initial_strings_) pool_ = StringPool(std::vector<uint8_t>(initial_strings_->begin(), initial_strings_->end()));
  for (const auto& f : files_) pool_.intern(f);
  for (const auto& f : fields_) pool_.intern(f);
  for (const auto& g : globals_) pool_.intern(g.name);
  // A separate loop, because the string values follow the names of all globals instead of
  // alternating with them.
  for (const auto& g : globals_)
    if (g.kind == GlobalKind::String) pool_.intern(g.text);
  auto proc_names = [&](const Proc& p) {
    pool_.intern(p.name);
    for (const auto* list : {&p.params, &p.locals, &p.statics})
      for (const auto& n : *list) pool_.intern(n);
  };
  // Several globals may name one procedure, whose names are entered at the first of them. With
  // procedures A, B, C and globals for C and A, the order is C, A, and then B, which no global
  // names.
  std::vector<bool> done(procs_.size());
  for (const auto& g : globals_) {
    if (g.kind != GlobalKind::Proc) continue;
    auto it = proc_by_name_.find(g.text);
    // A global that names no procedure is passed over here; build_module() reports it.
    if (it == proc_by_name_.end() || done[size_t(it->second)]) continue;
    done[size_t(it->second)] = true;
    proc_names(procs_[size_t(it->second)]);
  }
  for (size_t i = 0; i < procs_.size(); ++i)
    if (!done[i]) proc_names(procs_[i]);
  for (const auto& s : literals_) pool_.intern(s);
}

// ---- Second walk ---------------------------------------------------------------

std::optional<Label> Assembler::find_label(int line, const std::string& name) {
  // Only the current scope is searched: code in a procedure cannot name a label of another
  // procedure or one above the first block.
  auto& s = scope();
  if (auto it = s.find(name); it != s.end()) return it->second;
  error(line, "undefined label " + name);
  return std::nullopt;
}

// Without .entry a procedure starts at its first instruction, not right behind its Block, because
// constants and data may lie between. The entry is therefore bound when that instruction is about
// to be written.
void Assembler::bind_pending_entry() {
  Proc* p = current();
  if (p && p->entry_pending) {
    code_.bind(*p->entry);
    p->entry_pending = false;
  }
}

void Assembler::close_proc() {
  // A procedure without instructions gets its entry bound at its end, so the label in its Block
  // does not stay unbound. This needs cur_ and must come before it is cleared.
  bind_pending_entry();
  cur_ = -1;
}

void Assembler::open_proc(int index) {
  close_proc();
  cur_ = index;
  Proc& p = procs_[size_t(index)];
  ProcSpec spec;
  spec.name = pool_.name(p.name);
  if (p.record) {
    spec.param_count = int32_t(p.params.size());
    // A record's Block reuses the procedure layout: -2 in place of the local count marks it, the
    // static count holds the record number, and the entry is 0.
    spec.local_count = -2;
    spec.static_count = p.record_number;
    for (const auto& f : p.params) spec.names.push_back(pool_.name(f));
    p.block = code_.proc_block_at(spec, 0);
    return;
  }
  // The sign carries the list parameter: three parameters with a list at the end are written as
  // -3.
  spec.param_count = int32_t(p.list_param ? -int64_t(p.params.size()) : int64_t(p.params.size()));
  spec.local_count = int32_t(p.locals.size());
  spec.static_count = int32_t(p.statics.size());
  spec.first_static = p.static_base;
  // The names must come in the order of the three counts, as nothing else in the spec separates
  // parameters, locals and statics.
  for (const auto* list : {&p.params, &p.locals, &p.statics})
    for (const auto& n : *list) spec.names.push_back(pool_.name(n));
  if (!p.entry_label.empty()) {
    p.entry = find_label(p.entry_line, p.entry_label);
    // The missing label is already reported; a fresh one lets the Block be written and the walk go
    // on to find further errors.
    if (!p.entry) p.entry = code_.new_label();
  } else {
    p.entry = code_.new_label();
    p.entry_pending = true;
  }
  // The entry lies further on and its offset is not known yet, so the Block takes a label that is
  // resolved at the end.
  p.block = code_.proc_block(spec, *p.entry);
}

void Assembler::emit(const SourceLine& l) {
  if (l.head == ".proc" || l.head == ".record") {
    // at() finds its entry because run() does not reach this walk after an error in the first one,
    // which recorded every block and label.
    open_proc(proc_by_name_.at(l.args[0].text));
    // The block's label means the start of the Block. The code has already moved past it, so the
    // label is bound to the saved offset instead of the current one.
    if (!l.label.empty()) code_.bind_at(scope().at(l.label), procs_[size_t(cur_)].block);
    return;
  }
  if (!l.label.empty()) code_.bind(scope().at(l.label));
  if (is_directive(l.head)) {
    if (const Directive* d = directive_named(l.head); d && d->emit) (this->*d->emit)(l);
  } else if (!l.head.empty()) {
    emit_instruction(l);
  }
}

// Works out all operands before writing any byte, so a wrong operand leaves no partial
// instruction. An operand ends up either in values or, when it names a label, in labels with its
// value left empty.
void Assembler::emit_instruction(const SourceLine& l) {
  Opcode op = Opcode(opcode_by_name(upper(l.head)));
  const OpcodeInfo& info = opcode_info[op];
  bind_pending_entry();
  Proc* p = current();
  auto local_index = [&](const std::vector<std::string>& names, const std::string& n) -> int64_t {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == n) return int64_t(i);
    return -1;
  };
  // Operand values; a label operand is written as a fixup instead.
  std::vector<std::optional<int64_t>> values(info.operand_count);
  std::vector<Label> labels(info.operand_count, -1);
  if (op == OP_PUSH_STR_REL && l.args.size() == 1) {
    // The two operands are the length and the pool offset: the literal "abc" gives 3 and wherever
    // its text lies.
    values = {int64_t(l.args[0].text.size()), int64_t(pool_.intern(l.args[0].text))};
  } else {
    for (int i = 0; i < info.operand_count; ++i) {
      const Token& t = l.args[size_t(i)];
      int64_t v;
      if (t.kind == Token::Word && parse_integer(t.text, v)) {
        // A count may be 0 to 32767; other operands may use the whole range of a word.
        bool count = info.operands[i] == Operand::Count;
        int64_t lo = count ? 0 : WORD_MIN, hi = count ? 32767 : WORD_MAX;
        if (v < lo || v > hi) {
          error(l.number,
                l.head + ": " + t.text + " is out of range " + std::to_string(lo) + ".." + std::to_string(hi));
          return;
        }
        values[size_t(i)] = v;
        continue;
      }
      const std::string& n = t.text;
      int64_t idx = -1;
      std::string what;
      switch (info.operands[i]) {
        case Operand::Rel:
        case Operand::Abs:
          if (t.kind == Token::Word) {
            if (auto lab = find_label(l.number, n))
              labels[size_t(i)] = *lab;
            else
              return;
            // Leaving the value empty is what makes the loop at the end write a label reference
            // here.
            continue;
          }
          what = "a label";
          break;
        case Operand::Index:
          if (op == OP_GLOBAL_VAR_N) {
            if (auto it = global_by_name_.find(n); it != global_by_name_.end()) idx = it->second;
            what = "a global";
          } else if (p && !p->record) {
            idx = local_index(p->statics, n);
            // Instructions use program-wide indices: with static_base 5, the procedure's second
            // static has index 6.
            if (idx >= 0) idx += p->static_base;
            what = "a static of " + p->name;
          } else {
            what = "a static";
          }
          break;
        case Operand::Int:
          // A name is accepted for an integer operand only by these three instructions, each with
          // its own table; elsewhere idx stays -1 and the name is reported.
          if (op == OP_ARG_VAR && p) {
            idx = local_index(p->params, n);
            what = "a parameter of " + p->name;
          } else if (op == OP_LOCAL_VAR && p) {
            idx = local_index(p->locals, n);
            what = "a local of " + p->name;
          } else if (op == OP_FIELD) {
            if (auto it = field_by_name_.find(n); it != field_by_name_.end()) idx = it->second;
            what = "a field";
          } else {
            what = "an integer";
          }
          break;
        default: what = "an integer";
      }
      if (idx < 0) {
        error(l.number, l.head + ": " + (t.kind == Token::String ? quote(n) : n) + " is not " + what);
        return;
      }
      values[size_t(i)] = idx;
    }
  }
  code_.op(op);
  for (int i = 0; i < info.operand_count; ++i) {
    // Going through uint32_t keeps the bit pattern, so 4294967295 is written as -1.
    if (values[size_t(i)])
      code_.word(int32_t(uint32_t(*values[size_t(i)])));
    else if (info.operands[i] == Operand::Rel)
      code_.rel_word(labels[size_t(i)]);
    else
      code_.abs_word(labels[size_t(i)]);
  }
  if (l.line_mark) code_.mark_line(*l.line_mark);
}

void Assembler::emit_constant(const SourceLine& l) {
  const CodeBuilder::Label label = scope().at(l.args[0].text);
  if (l.head == ".cset") {
    CsetBits bits = cset_of(l.args[1].text);
    // The label takes the offset that the builder returns for the Block, not the position noted
    // before the call.
    code_.bind_at(label, code_.cset_block(bits, cset_size(bits)));
    return;
  }
  const std::string& t = l.args[1].text;
  char* end = nullptr;
  double r = std::strtod(t.c_str(), &end);
  // strtod stops at the first character it cannot use, so the whole word must be consumed: "1.5x"
  // is refused.
  if (t.empty() || l.args[1].kind != Token::Word || *end != '\0') {
    code_.bind(label);  // bound all the same: the one error is this one
    return error(l.number, ".real: not a real number: " + t);
  }
  code_.bind_at(label, code_.real_block(r));
}

// .byte and .half
void Assembler::emit_small(const SourceLine& l) {
  bool byte = l.head == ".byte";
  int64_t v;
  for (size_t i = 0; i < l.args.size(); ++i) {
    // The range joins the signed and unsigned forms: .byte -1 and .byte 255 both give the byte FF.
    if (!integer_arg(l, i, byte ? -128 : -32768, byte ? 255 : 65535, v)) return;
    if (byte)
      code_.byte(uint8_t(v));
    else
      code_.half(uint16_t(v));
  }
}

void Assembler::emit_words(const SourceLine& l) {
  int64_t v;
  for (size_t i = 0; i < l.args.size(); ++i) {
    const Token& t = l.args[i];
    // A bare word that is no integer stands for a label's address. In image mode no addresses are
    // resolved, so such a word falls through to integer_arg(), which reports it.
    if (t.kind == Token::Word && !parse_integer(t.text, v) && !image_mode_) {
      if (auto lab = find_label(l.number, t.text)) code_.abs_word(*lab);
      continue;
    }
    if (!integer_arg(l, i, WORD_MIN, WORD_MAX, v)) return;
    code_.word(int32_t(uint32_t(v)));
  }
}

void Assembler::emit_desc(const SourceLine& l) {
  int64_t a, b;
  if (integer_arg(l, 0, WORD_MIN, WORD_MAX, a) && integer_arg(l, 1, WORD_MIN, WORD_MAX, b))
    code_.desc({uint32_t(a), uint32_t(b)});
}

void Assembler::emit_align(const SourceLine&) { code_.align4(); }

// The file applies from the current offset on, so the position of the .file line in the source
// matters.
void Assembler::emit_file(const SourceLine& l) { code_.file_entry(code_.offset(), pool_.intern(l.args[0].text)); }

void Assembler::emit_line(const SourceLine& l) {
  int64_t v;
  // The upper limit is what a 16-bit line number can hold.
  if (integer_arg(l, 0, 0, 65535, v)) code_.line_entry(code_.offset(), uint16_t(v));
}

bool Assembler::build_module(Module& m) {
  m.trace = trace_;
  m.record_count = records_;
  std::vector<std::vector<int>> record_fields;
  // Collected in source order, so the fields of record number n are at index n - 1.
  for (const Proc& p : procs_)
    if (p.record) record_fields.push_back(p.field_numbers);
  m.field_table = field_table_of(record_fields, int(fields_.size()));
  for (const auto& f : fields_) m.field_names.push_back(pool_.name(f));
  for (const Global& g : globals_) {
    Descriptor d = Descriptor::null();
    switch (g.kind) {
      case GlobalKind::Proc: {
        auto it = proc_by_name_.find(g.text);
        if (it == proc_by_name_.end()) {
          error(g.line, ".global: no procedure or record named " + g.text);
          // Skipping the global shifts the ones after it, which does no harm because the error
          // makes this function return false.
          continue;
        }
        d = proc_desc(procs_[size_t(it->second)].block);
        break;
      }
      case GlobalKind::Builtin: d = builtin_desc(g.a); break;
      case GlobalKind::Null: break;
      case GlobalKind::Int: d = Descriptor::of_integer(int32_t(uint32_t(g.a))); break;
      case GlobalKind::String: d = pool_.name(g.text); break;
      case GlobalKind::Raw: d = {uint32_t(g.a), uint32_t(g.b)}; break;
    }
    // Descriptors and names are added in pairs, so one index serves both tables.
    m.globals.push_back(d);
    m.global_names.push_back(pool_.name(g.name));
  }
  m.statics.assign(size_t(static_total_), Descriptor::null());
  m.code = code_.code();
  m.files = code_.files();
  m.lines = code_.lines();
  m.strings = pool_.bytes();
  m.version = version_;
  // Errors from the second walk and from resolving labels count here as well, not just those found
  // above.
  return errors_.empty();
}

bool Assembler::run(std::string_view source, std::vector<uint8_t>& image, std::vector<Diagnostic>& errors) {
  int number = 0;
  // The test of number lets an empty source count as one empty line.
  while (!source.empty() || number == 0) {
    size_t nl = source.find('\n');
    std::string_view text = source.substr(0, nl);
    source = nl == std::string_view::npos ? std::string_view{} : source.substr(nl + 1);
    SourceLine l;
    std::string msg;
    if (!split_line(text, ++number, l, msg))
      error(number, msg);
    else
      lines_.push_back(std::move(l));
    // Text that ends in a newline has no further line: "a\n" is one line, not two.
    if (source.empty()) break;
  }
  for (const SourceLine& l : lines_) declare(l);
  // Statics are numbered procedure by procedure.
  for (Proc& p : procs_) {
    if (p.record) continue;
    // .first_static moves only its own procedure, while the running total still counts its
    // statics. Procedures with 2 statics, then 1 with .first_static 10, then more, get the bases
    // 0, 10 and 3.
    p.static_base = p.first_static ? int32_t(uint32_t(*p.first_static)) : static_total_;
    static_total_ += int32_t(p.statics.size());
  }
  // The second walk looks up names and opcodes without testing for failure, so it must not start
  // after an error.
  if (!errors_.empty()) {
    errors = errors_;
    return false;
  }
  // The first walk left cur_ at the last block; lines above the first block must find the top
  // labels again.
  cur_ = -1;
  enter_strings();
  for (const SourceLine& l : lines_) {
    emit(l);
  }
  close_proc();
  Module m;
  std::string msg;
  if (image_mode_) {
    // The bytes are taken as they are: nothing is resolved or encoded in image mode.
    image = code_.code();
  } else {
    code_.finish_code();
    // Must come before build_module(), which copies the code and would otherwise copy unresolved
    // references.
    if (!code_.resolve(msg)) error(number, msg);
    if (!build_module(m)) {
      errors = errors_;
      return false;
    }
    image = encode(m);
    // Applied after encoding so that they win over the computed header. Fields are words, so field
    // 3 is written at byte 12.
    for (auto [field, value] : header_overrides_) put_word(image, size_t(4 * field), value);
  }
  if (truncate_) {
    // Truncation only shortens; a size equal to the image's leaves it whole, and a larger one is
    // an error.
    if (uint64_t(truncate_->second) > image.size())
      error(truncate_->first, ".truncate: the file is only " + std::to_string(image.size()) + " bytes");
    else
      image.resize(size_t(truncate_->second));
  }
  errors = errors_;
  return errors_.empty();
}

}  // namespace

bool assemble(std::string_view source, std::vector<uint8_t>& image, std::vector<Diagnostic>& errors) {
  // A fresh object for each call, so nothing is carried over from one source to the next.
  Assembler a;
  return a.run(source, image, errors);
}

}  // namespace wcas
