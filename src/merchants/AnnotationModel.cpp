/*
 * Reads a position text as two single-precision numbers. It splits at the first comma and keeps
 * each half only if strtof reads all of it and the value is finite.
 */
#include "merchants/AnnotationModel.h"

#include <cmath>
#include <cstdlib>

namespace {

std::optional<float> decimal(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const float value = std::strtof(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::pair<float, float>> AnnotationModel::twoNumbers(const std::string& text) {
  // Only the first comma splits, so "1,2,3" leaves "2,3" as the second half, and decimal rejects
  // it.
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const auto first = decimal(text.substr(0, comma));
  const auto second = decimal(text.substr(comma + 1));
  if (!first || !second) return std::nullopt;
  return std::pair{*first, *second};
}
