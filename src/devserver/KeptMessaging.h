// The messaging service's conversations kept in the server's data directory. Internal to the server.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "devserver/DevServerState.h"
#include "devserver/KeptImage.h"
#include "devserver/MessagingJournal.h"
#include "platform/im/ImConversationRecord.h"
#include "platform/im/ImError.h"
#include "platform/im/ImMessage.h"
#include "platform/im/InProcessImService.h"

namespace devserver {

// Made when the server has a messaging service: it puts back what "messaging.json" and its journal hold (the
// conversations' ids, names, creators, members, attributes and muting, the rooms' newest messages), then keeps
// every change of the service before the change is made, as the service's keeper: a change within the bounds
// (KeptConversations.h) is appended to the journal, one past them, or one the journal cannot take, is refused to
// whoever made it. A thread of its own writes the whole into the file now and then and starts the journal again
// (none of this without a data directory). It also tells the server of the friend requests sent on the service
// (noteFriendRequestSent). Gone (the whole written into the file) before the server stops.
class KeptMessaging {
 public:
  // `makeOwn`, when given, is run once what was kept is put back and before any change is kept: what it makes is
  // kept as what the service held before, written into the file whole by the writer.
  KeptMessaging(ServerState& state, std::shared_ptr<platform::im::InProcessImService> messaging,
                const std::function<void()>& makeOwn = {});
  ~KeptMessaging();
  KeptMessaging(const KeptMessaging&) = delete;
  KeptMessaging& operator=(const KeptMessaging&) = delete;

 private:
  struct Heard;
  // What the file and the journal hold, put back into the service, with the mark of the newest change read (and the
  // file to be written again when the journal held any): how many conversations were put back.
  size_t restore();
  // The keeper: none when the change is kept (or is not the file's to keep), the refusal otherwise.
  std::optional<platform::im::ImError> keep(const platform::im::ImConversationRecord& conversation,
                                            const platform::im::ImMessage* message);
  // Appends a change to the journal under the next mark. Call with `mutex_` held.
  bool journal(const std::string& change);
  // How to take back from the image the change whose line was just appended, should the disk refuse its flush.
  // Call with `mutex_` held.
  void unsettled(std::function<void()> undo);
  // After a refused flush: takes back from the image, newest first, every change whose line is not on the disk,
  // and those lines out of the journal, noting their marks for the service. Call with `mutex_` held.
  void takeBackLocked();
  // The service's part of a refused flush: the marks of the changes it is to take back.
  platform::im::InProcessImService::Refused takeBack();
  // Writes the whole into the file, then starts the journal again with what came meanwhile; nothing when the file
  // holds it all already. Call with `lock` held.
  void fold(std::unique_lock<std::mutex>& lock);
  void foldWhenWanted();

  ServerState& state_;
  // The server's address, which the messages' own addresses are kept without.
  const std::string base_;
  std::shared_ptr<platform::im::InProcessImService> messaging_;
  std::shared_ptr<Heard> heard_;

  std::mutex mutex_;
  std::condition_variable wanted_;
  std::condition_variable folded_;  // a fold's write is done
  KeptImage image_;
  // Shared with the service's settling, which may still be flushing it as this goes.
  std::shared_ptr<MessagingJournal> journal_;
  uint64_t mark_ = 0;      // the mark of the newest change kept
  bool changed_ = false;   // the file does not hold everything kept
  bool folding_ = false;   // the file is being written: what is kept meanwhile goes into `sinceFold_` too
  std::string sinceFold_;  // the journal's lines after the mark the file being written holds
  bool foldWanted_ = false;
  bool ending_ = false;
  std::thread writer_;
  // The changes whose lines are not known to be on the disk yet, oldest first, each with how to take it back.
  struct Unsettled {
    uint64_t count;
    std::function<void()> undo;
  };
  std::deque<Unsettled> unsettled_;
  // The lines the disk refused and the image let go, not yet taken back by the service: nothing is kept meanwhile.
  platform::im::InProcessImService::Refused refused_;
};

}  // namespace devserver
