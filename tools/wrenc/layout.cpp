/*
 * Turns the generated procedures into a finished wcode module. Built-ins get their global numbers
 * first, then the identifier strings are interned, the procedures are placed in the order
 * ProgramNames gives, and the record blocks follow. Symbolic operands become builder labels,
 * global numbers or string offsets on the way, and references are resolved once all code is
 * placed. The tables of the module are filled last, from the block offsets and the pool gathered
 * before.
 */
#include "wrenc/layout.h"

namespace wrenc {

namespace {

using wcode::CodeBuilder;

// The state shared by the steps of lay_out. It is an aggregate filled by position, so the order of
// its members must match the initializer there.
struct Layout {
  const SyntaxTree& tree;
  ProgramNames& names;
  const ProgramCode& code;
  std::vector<int> builtin_global;
  wcode::StringPool pool;
  CodeBuilder cb;
  std::vector<uint32_t> block_of_procedure;
  std::vector<uint32_t> block_of_record;

  // Identifier strings are entered in a fixed order: file names, field
  // names, global names, each procedure's names; literals as the code uses them.
  void intern_names() {
    for (const std::string& f : tree.files) pool.intern(f);
    for (const std::string& f : names.fields()) pool.intern(f);
    for (const Global& g : names.globals()) pool.intern(g.name);
    for (int p : names.procedure_order()) {
      const Procedure& proc = tree.procedures[size_t(p)];
      for (const std::vector<Name>* group :
           {&proc.params, &proc.locals, &code.procedures[size_t(p)].undeclared, &proc.statics})
        for (const Name& n : *group) pool.intern(n.text);
    }
  }

  wcode::ProcSpec spec_of(int p) {
    const Procedure& proc = tree.procedures[size_t(p)];
    const ProcCode& pc = code.procedures[size_t(p)];
    wcode::ProcSpec s;
    s.name = pool.name(proc.name.text);
    int np = int(proc.params.size());
    // A negative count tells that the last parameter takes a list: three parameters of that kind
    // give -3.
    s.param_count = proc.list_param ? -np : np;
    s.local_count = int(proc.locals.size() + pc.undeclared.size());
    s.static_count = int(proc.statics.size());
    s.first_static = names.first_static(p);
    // The names follow the numbering of the code generator: undeclared locals come right after the
    // declared ones, so changing this order would attach names to the wrong variables.
    for (const std::vector<Name>* group : {&proc.params, &proc.locals, &pc.undeclared, &proc.statics})
      for (const Name& n : *group) s.names.push_back(pool.name(n.text));
    return s;
  }

  void procedure(int p, bool first) {
    const Procedure& proc = tree.procedures[size_t(p)];
    const ProcCode& pc = code.procedures[size_t(p)];
    // The procedure block needs its entry before the address is known, because the constants are
    // placed between the block and the first instruction.
    CodeBuilder::Label entry = cb.new_label();
    block_of_procedure[size_t(p)] = cb.proc_block(spec_of(p), entry);

    std::vector<CodeBuilder::Label> constant_label;
    for (const Constant& c : pc.constants) {
      uint32_t at = c.is_cset ? cb.cset_block(c.bits, c.size) : cb.real_block(c.real);
      constant_label.push_back(cb.new_label());
      cb.bind_at(constant_label.back(), at);
    }

    const std::string& file = tree.files[size_t(proc.file)];
    // The first entry starts at offset 0 rather than at the current offset, so it also covers the
    // blocks already placed. Later entries are made only when the file changes.
    if (first)
      cb.file_entry(0, pool.intern(file));
    else if (proc.file != last_file)
      cb.file_entry(cb.offset(), pool.intern(file));
    last_file = proc.file;

    // Labels bound at each instruction index (and at the end).
    std::vector<CodeBuilder::Label> label(pc.label_at.size());
    // One extra slot holds the labels bound after the last instruction. Several labels may share
    // an index, as when nested structures end together.
    std::vector<std::vector<CodeBuilder::Label>> bound_at(pc.code.size() + 1);
    for (size_t l = 0; l < pc.label_at.size(); ++l) {
      label[l] = cb.new_label();
      if (pc.label_at[l] >= 0) bound_at[size_t(pc.label_at[l])].push_back(label[l]);
    }
    cb.bind(entry);
    // Runs one step past the last instruction to bind the labels at the end; the test below keeps
    // that step from reading an instruction.
    for (size_t i = 0; i <= pc.code.size(); ++i) {
      for (CodeBuilder::Label l : bound_at[i]) cb.bind(l);
      if (i < pc.code.size()) instruction(pc.code[i], label, constant_label);
    }
  }

  void instruction(const Ins& ins, const std::vector<CodeBuilder::Label>& label,
                   const std::vector<CodeBuilder::Label>& constant_label) {
    switch (ins.fix) {
      case Fix::Label: cb.op_rel(ins.op, label[size_t(ins.operand[0])]); break;
      case Fix::Constant: cb.op_rel(ins.op, constant_label[size_t(ins.operand[0])]); break;
      case Fix::Builtin: cb.op(ins.op, builtin_global[size_t(ins.operand[0])]); break;
      case Fix::Literal:
        // The string enters the pool here, when its instruction is placed, which gives literals
        // their place after the identifiers.
        cb.push_str(uint32_t(ins.operand[0]), pool.intern(code.literals[size_t(ins.operand[1])]));
        break;
      case Fix::None:
        // The opcode table decides how many operands are written, as an Ins has room for two
        // whether or not they are used.
        switch (opcode_info[ins.op].operand_count) {
          case 0: cb.op(ins.op); break;
          case 1: cb.op(ins.op, ins.operand[0]); break;
          default: cb.op(ins.op, ins.operand[0], ins.operand[1]); break;
        }
        break;
    }
    if (ins.line) cb.mark_line(ins.line);
  }

  void record(int r, int number) {
    const Record& rec = tree.records[size_t(r)];
    wcode::ProcSpec s;
    s.name = pool.name(rec.name.text);
    s.param_count = int(rec.fields.size());
    // A record shares the layout of a procedure block, but here -2 stands in place of a count of
    // locals and the next field holds the record's number.
    s.local_count = -2;
    s.static_count = number;
    for (const Name& f : rec.fields) s.names.push_back(pool.name(f.text));
    block_of_record[size_t(r)] = cb.proc_block_at(s, 0);
  }

  int last_file = -1;
};

}  // namespace

bool lay_out(const SyntaxTree& tree, ProgramNames& names, const ProgramCode& code, bool trace, wcode::Module& out,
             std::string& error) {
  // finish_builtins runs during this initialization, before the globals are walked for their
  // names.
  Layout lay{tree, names, code, names.finish_builtins(code.builtins_used), {}, {}, {}, {}};
  lay.block_of_procedure.assign(tree.procedures.size(), 0);
  lay.block_of_record.assign(tree.records.size(), 0);
  lay.intern_names();

  bool first = true;
  for (int p : names.procedure_order()) {
    lay.procedure(p, first);
    first = false;
  }
  lay.cb.align4();
  int number = 0;
  // Records are numbered from 1 in the order of the globals; the final number is also the record
  // count.
  for (const Global& g : names.globals())
    if (g.kind == Global::Record) lay.record(g.index, ++number);
  lay.cb.finish_code();
  // A failure returns before out is touched, so the caller's module keeps its old contents.
  if (!lay.cb.resolve(error)) return false;

  out = wcode::Module{};
  out.code = lay.cb.code();
  out.trace = trace ? -1 : 0;
  out.record_count = number;
  out.field_table = wcode::field_table_of(names.record_fields(), int(names.fields().size()));
  for (const std::string& f : names.fields()) out.field_names.push_back(lay.pool.name(f));
  // Both tables gain one entry per global in the same order, so a global's number finds its value
  // and its name.
  for (const Global& g : names.globals()) {
    switch (g.kind) {
      case Global::Procedure: out.globals.push_back(wcode::proc_desc(lay.block_of_procedure[size_t(g.index)])); break;
      case Global::Record: out.globals.push_back(wcode::proc_desc(lay.block_of_record[size_t(g.index)])); break;
      case Global::Variable: out.globals.push_back(Descriptor::null()); break;
      case Global::Builtin: out.globals.push_back(wcode::builtin_desc(g.index)); break;
    }
    out.global_names.push_back(lay.pool.name(g.name));
  }
  out.statics.assign(size_t(names.static_total()), Descriptor::null());
  out.files = lay.cb.files();
  out.lines = lay.cb.lines();
  // Taken after the last name lookup above, when the pool has everything the tables refer to.
  out.strings = lay.pool.bytes();
  return true;
}

}  // namespace wrenc
