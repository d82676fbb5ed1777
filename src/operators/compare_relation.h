// The six relations, decided from a three-way comparison result -1, 0 or 1;
// shared by the lexical and the numeric comparison operators.
#pragma once

enum class Relation { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

constexpr bool relation_holds(Relation rel, int r) {
  switch (rel) {
    case Relation::Equal: return r == 0;
    case Relation::NotEqual: return r != 0;
    case Relation::Less: return r == -1;
    case Relation::LessEqual: return r != 1;
    case Relation::Greater: return r == 1;
    case Relation::GreaterEqual: return r != -1;
  }
  return false;
}
