// Process-wide state of the local-network collaboration server: an atomic running flag and
// the server state behind one mutex. Created once before the window and never replaced.
#pragma once

#include <atomic>
#include <mutex>

namespace talmeo {

class WifiRuntime {
 public:
  std::atomic<bool> actif{false};

 private:
  std::mutex mutex_;
};

}  // namespace talmeo
