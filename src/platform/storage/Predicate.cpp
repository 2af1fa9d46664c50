/*
 * Builds an AND list of attribute terms; each add appends one term and returns the predicate for
 * chaining.
 */
#include "platform/storage/Predicate.h"

namespace platform::storage {

Predicate& Predicate::add(std::string attribute, Comparison comparison, AttributeValue value) {
  terms_.push_back(PredicateTerm{std::move(attribute), comparison, std::move(value)});
  return *this;
}

}  // namespace platform::storage
