// The chain stores ("连锁"): the brands the server offers, grouped by category, in a two-column chooser; a
// brand opens its stores around the device in the store-list web screen. The brand request goes out when the
// view loads and again from the failure prompt's retry word. Opened by the nearby home's tile; made with
// std::make_shared. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/network/NeabyPageModel.h"
#include "merchants/ItemSelectView.h"
#include "views/BaseViewController.h"
#include "views/CustomPromptView.h"

class ChainStoresViewController : public BaseViewController,
                                  public ItemSelectViewDelegate,
                                  public CustomPromptViewDelegate {
 public:
  void viewDidLoad() override;

  // The brand request: the brands of every category, around the device.
  void requestBrands();
  void chainStoresFilterConditions(const std::string& brandId) override;
  void retryFetchingData() override;

  const std::vector<NeabyPageModel>& firstSectionArray() const { return firstSectionArray_; }
  // Made when the view loads.
  const std::shared_ptr<CustomPromptView>& promptView() const { return promptView_; }
  // Null until a reply has arrived.
  const std::shared_ptr<ItemSelectView>& itemSelectView() const { return itemSelectView_; }

 private:
  std::vector<NeabyPageModel> firstSectionArray_;
  std::shared_ptr<CustomPromptView> promptView_;
  std::shared_ptr<ItemSelectView> itemSelectView_;
};
