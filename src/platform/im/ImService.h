#pragma once

#include <memory>

namespace platform::im {

class ImClient;

// The hosted messaging service as the app reaches it. Each Process talks to one: a test or the app program may
// give it one to share with other Processes; otherwise it gets an in-process service of its own.
class ImService {
 public:
  virtual ~ImService() = default;

  // A new client, owned by the caller, whose completions and delegate calls run on the current Process's main
  // loop. Any thread.
  virtual std::shared_ptr<ImClient> createClient() = 0;

  // The current Process's service. Any thread.
  static std::shared_ptr<ImService> current();
  // Makes `service` the current Process's; clients made before keep the one they were made by. Any thread.
  static void setCurrent(std::shared_ptr<ImService> service);
};

}  // namespace platform::im
