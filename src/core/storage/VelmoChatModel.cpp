#include "core/storage/VelmoChatModel.h"

#include "Utils/NotificationNames.h"
#include "core/storage/ChatGroup.h"
#include "core/storage/Friend.h"
#include "core/storage/UserInfo.h"
#include "platform/fs/FileManager.h"
#include "platform/runtime/Process.h"

VelmoChatModel& VelmoChatModel::setupStore() { return platform::Process::current().singleton<VelmoChatModel>(); }

platform::storage::ObjectContext& VelmoChatModel::mainContext() { return setupStore().store().mainContext(); }

VelmoChatModel::VelmoChatModel()
    : store_(std::make_unique<platform::storage::ObjectStore>(
          platform::fs::documentsDirectory() / kStoreFileName,
          std::vector<const platform::storage::EntityDescription*>{&UserInfo::entity(), &Friend::entity(),
                                                                   &ChatGroup::entity()})) {
  // Whatever part of the app saved (a message, a conversation, a friend), the person hears that it is not kept.
  store_->setSaveFailureHandler([](const platform::storage::StorageError&) {
    platform::Process::current().notificationCenter().post(kChatStoreSaveFailedNotification);
  });
}
