// Control structures and the other templates that open expression frames.
// depth_ counts the frames open at each point, which break and next use to
// remove exactly the loop's frames; an OpenFrame counts one from the
// instruction that opens it to the one that closes it.
#include "wrenc/proc_gen.h"

namespace wrenc {

// A statement, the initial clause or a non-last compound item: bounded in a
// frame whose failure address is the code after it.
void ProcGen::bounded(const Node* n, int line) {
  Label after = new_label();
  emit_rel(OP_EXPR_BEGIN_REL, after, line);
  {
    OpenFrame frame(*this);
    gen(n);
    emit(OP_EXPR_END);
  }
  bind(after);
}

void ProcGen::compound(const Node* n) {
  size_t last = n->kids.size() - 1;
  for (size_t i = 0; i < last; ++i)
    if (n->kids[i]) bounded(n->kids[i], n->item_lines[i]);
  gen_or_null(n->kids[last]);
}

void ProcGen::alternation(const Node* n) {
  Label second = new_label(), after = new_label();
  emit_rel(OP_EXPR_BEGIN_REL, second);
  {
    OpenFrame frame(*this);
    gen(n->kids[0]);
    emit(OP_EXPR_SUSPEND);
  }
  emit_rel(OP_JUMP_REL, after);
  bind(second);
  gen(n->kids[1]);
  bind(after);
}

void ProcGen::repeated_alternation(const Node* n) {
  Label pass = new_label();
  bind(pass);
  emit(OP_EXPR_BEGIN_NOFAIL);
  {
    OpenFrame frame(*this);
    gen(n->kids[0]);
    emit_rel(OP_SET_FAILURE, pass);
    emit(OP_EXPR_SUSPEND);
  }
}

void ProcGen::not_expr(const Node* n) {
  Label failed = new_label();
  emit_rel(OP_EXPR_BEGIN_REL, failed);
  {
    OpenFrame frame(*this);
    gen(n->kids[0]);
    emit(OP_EXPR_END);
  }
  emit(OP_FAIL);
  bind(failed);
  emit(OP_PUSH_NULL);
}

// The limit is evaluated first; LIMIT opens the frame of the limited expression.
void ProcGen::limitation(const Node* n) {
  gen(n->kids[1]);
  emit(OP_LIMIT, n->line);
  {
    OpenFrame frame(*this);
    gen(n->kids[0]);
    emit(OP_LIMIT_SUSPEND);
  }
}

void ProcGen::if_expr(const Node* n) {
  bool has_else = n->kids.size() > 2;
  Label otherwise = new_label();
  if (has_else)
    emit_rel(OP_EXPR_BEGIN_REL, otherwise);
  else
    emit(OP_EXPR_BEGIN_NOFAIL);
  {
    OpenFrame frame(*this);
    gen(n->kids[0]);
    emit(OP_EXPR_END);
  }
  gen(n->kids[1]);
  if (!has_else) return;
  Label after = new_label();
  emit_rel(OP_JUMP_REL, after);
  bind(otherwise);
  gen(n->kids[2]);
  bind(after);
}

// The case value is dereferenced once and kept on top while the clauses
// compare it, each in its own frame.
void ProcGen::case_expr(const Node* n) {
  emit(OP_EXPR_BEGIN_NOFAIL);
  {
    OpenFrame frame(*this);
    emit(OP_PUSH_NULL);
    gen(n->kids[0]);
    emit(OP_DEREF, n->line);
    emit(OP_EXPR_RETURN);
  }
  Label end = new_label();
  for (size_t i = 1; i < n->kids.size(); ++i) {
    const Node* clause = n->kids[i];
    Label next_clause = new_label();
    emit_rel(OP_EXPR_BEGIN_REL, next_clause);
    {
      OpenFrame frame(*this);
      emit(OP_CASE_VALUE);
      gen(clause->kids[0]);
      emit(OP_EQUIV, clause->line);
      emit(OP_EXPR_END);
    }
    emit(OP_DROP);
    gen(clause->kids[1]);
    emit_rel(OP_JUMP_REL, end);
    bind(next_clause);
  }
  if (n->dflt) {
    emit(OP_DROP);
    gen(n->dflt);
  } else {
    emit(OP_FAIL);
  }
  bind(end);
}

void ProcGen::while_until(const Node* n) {
  bool is_while = n->kind == NK::While;
  bool has_body = n->kids.size() > 1;
  Loop loop{n->kind, depth_, new_label(), new_label()};
  loops_.push_back(loop);
  bind(loop.cont);
  Label body = new_label();
  if (is_while)
    emit(OP_EXPR_BEGIN_NOFAIL);
  else
    emit_rel(OP_EXPR_BEGIN_REL, has_body ? body : loop.cont);
  {
    OpenFrame frame(*this);
    gen(n->kids[0]);
    emit(OP_EXPR_END);
  }
  if (!is_while) emit(OP_FAIL);
  if (has_body) {
    if (!is_while) bind(body);
    emit_rel(OP_EXPR_BEGIN_REL, loop.cont);
    {
      OpenFrame frame(*this);
      gen(n->kids[1]);
      emit(OP_EXPR_END);
    }
    emit_rel(OP_JUMP_REL, loop.cont);
  } else if (is_while) {
    emit_rel(OP_JUMP_REL, loop.cont);
  }
  loops_.pop_back();
  bind(loop.exit);
}

void ProcGen::every(const Node* n) {
  Loop loop{NK::Every, depth_, -1, new_label()};
  loops_.push_back(loop);
  emit(OP_EXPR_BEGIN_NOFAIL);
  {
    OpenFrame frame(*this);
    gen(n->kids[0]);
    if (n->kids.size() > 1) {
      emit(OP_DROP);
      emit(OP_EXPR_BEGIN_NOFAIL);
      {
        OpenFrame body_frame(*this);
        gen(n->kids[1]);
        emit(OP_EXPR_END);
      }
    }
    emit(OP_FAIL);
  }
  loops_.pop_back();
  bind(loop.exit);
}

void ProcGen::repeat(const Node* n) {
  Loop loop{NK::Repeat, depth_, new_label(), new_label()};
  loops_.push_back(loop);
  bind(loop.cont);
  emit_rel(OP_EXPR_BEGIN_REL, loop.cont);
  {
    OpenFrame frame(*this);
    gen(n->kids[0]);
    emit(OP_EXPR_END);
  }
  emit_rel(OP_JUMP_REL, loop.cont);
  loops_.pop_back();
  bind(loop.exit);
}

// next removes the frames opened inside the loop, then goes on with the
// condition (or, in every, resumes the generator, whose frame stays).
void ProcGen::next(const Node* n) {
  if (loops_.empty()) return error(n->pos(), "next outside a loop");
  const Loop& loop = loops_.back();
  bool in_every = loop.kind == NK::Every;
  for (int i = depth_ - loop.depth - (in_every ? 1 : 0); i > 0; --i) emit(OP_EXPR_END);
  if (in_every)
    emit(OP_FAIL);
  else
    emit_rel(OP_JUMP_REL, loop.cont);
}

// break removes every frame of the loop, then evaluates its expression
// outside the loop: break and next inside it refer to the enclosing loop.
void ProcGen::break_expr(const Node* n) {
  if (loops_.empty()) return error(n->pos(), "break outside a loop");
  Loop loop = loops_.back();
  for (int i = depth_ - loop.depth; i > 0; --i) emit(OP_EXPR_END);
  int depth = depth_;
  depth_ = loop.depth;
  loops_.pop_back();
  gen_or_null(n->kids.empty() ? nullptr : n->kids[0]);
  loops_.push_back(loop);
  depth_ = depth;
  emit_rel(OP_JUMP_REL, loop.exit);
}

// return e is bounded: its first result is returned; its failure fails the call.
void ProcGen::return_expr(const Node* n) {
  if (in_create_) error(n->pos(), "return inside a create expression");
  if (n->kids.empty()) {
    emit(OP_PUSH_NULL);
    emit(OP_PROC_RETURN, n->line);
    return;
  }
  Label failed = new_label();
  emit_rel(OP_EXPR_BEGIN_REL, failed);
  {
    OpenFrame frame(*this);
    gen(n->kids[0]);
    emit(OP_PROC_RETURN, n->line);
  }
  bind(failed);
  emit(OP_PROC_FAIL, n->line);
}

void ProcGen::suspend(const Node* n) {
  if (in_create_)
    error(n->pos(), "suspend inside a create expression");
  else if (is_main_)
    diag_.warning(tree_.files[size_t(proc_.file)], n->pos(), "suspend in main ends the program");
  emit(OP_EXPR_BEGIN_NOFAIL);
  {
    OpenFrame frame(*this);
    gen(n->kids[0]);
    emit(OP_PROC_SUSPEND, n->line);
    if (n->kids.size() > 1) {
      emit(OP_EXPR_BEGIN_NOFAIL);
      {
        OpenFrame body_frame(*this);
        gen(n->kids[1]);
        emit(OP_EXPR_END);
      }
    }
    emit(OP_FAIL);
  }
}

// The body runs on the co-expression's own stack: it starts with no frame
// and no enclosing loop.
void ProcGen::create(const Node* n) {
  Label body = new_label(), exhausted = new_label(), after = new_label();
  emit_rel(OP_CO_CREATE, body, n->line);
  emit_rel(OP_JUMP_REL, after);
  bind(body);
  int depth = depth_;
  bool in_create = in_create_;
  std::vector<Loop> loops;
  loops.swap(loops_);
  depth_ = 0;
  in_create_ = true;
  emit_rel(OP_EXPR_BEGIN_REL, exhausted);
  {
    OpenFrame frame(*this);
    gen(n->kids[0]);
    emit(OP_CO_RETURN, n->line);
    emit(OP_FAIL);
  }
  bind(exhausted);
  emit(OP_CO_FAIL, n->line);
  emit_rel(OP_JUMP_REL, exhausted);
  loops_.swap(loops);
  depth_ = depth;
  in_create_ = in_create;
  bind(after);
}

}  // namespace wrenc
