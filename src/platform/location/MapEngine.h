#pragma once

#include <string_view>

namespace platform {
class Process;
}

namespace platform::location {

// The map component's engine: it must be started with the map service's access key before its location and
// geocoding services are used. Whether it starts is the device profile's `location.mapEngineStarts`; an
// empty key never starts it. Main thread.
class MapEngine {
 public:
  static MapEngine& shared();

  // True when the engine is running after the call.
  bool start(std::string_view accessKey);
  bool isStarted() const { return started_; }

 private:
  friend class platform::Process;
  MapEngine() = default;
  bool started_ = false;
};

}  // namespace platform::location
