/*
 * Keeps the metrics a Process installs in that Process's singleton slot, which setCurrent writes
 * and current reads. When the slot is empty, or no Process runs, current answers with one
 * function-local DefaultTextMetrics built on first use.
 */
#include "platform/ui/TextMetrics.h"

#include "platform/runtime/Process.h"
#include "platform/ui/DefaultTextMetrics.h"

namespace ui {
namespace {

// The Process's choice of metrics.
class TextMetricsHolder {
 public:
  std::shared_ptr<const TextMetrics> metrics;
};

const DefaultTextMetrics& defaultMetrics() {
  static const DefaultTextMetrics metrics;
  return metrics;
}

}  // namespace

const TextMetrics& TextMetrics::current() {
  platform::Process* process = platform::Process::currentOrNull();
  // Without a Process there is no singleton to ask, so the shared default answers.
  if (process == nullptr) return defaultMetrics();
  auto& holder = process->singleton<TextMetricsHolder>();
  return holder.metrics ? *holder.metrics : defaultMetrics();
}

void TextMetrics::setCurrent(std::shared_ptr<const TextMetrics> metrics) {
  platform::Process::current().singleton<TextMetricsHolder>().metrics = std::move(metrics);
}

}  // namespace ui
