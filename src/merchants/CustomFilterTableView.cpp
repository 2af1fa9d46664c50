/*
 * Keeps the sort options as JSON dictionaries and feeds the single-choice base list through
 * rowCount, titleAt and reportRow. A tap goes from the base to reportRow and on to the weakly held
 * delegate as a row index. Options arrive from the constructor, from setDataArray or from
 * getDistictData's own request. Every one of these paths cuts the list to kMaxOptions.
 */
#include "merchants/CustomFilterTableView.h"

#include <utility>

#include "core/network/InterfaceManager.h"
#include "core/network/NeabyPageModel.h"
#include "merchants/FilterOptions.h"
#include "views/ColorHexRGB.h"

CustomFilterTableView::CustomFilterTableView(ui::Rect frame, std::vector<platform::Json> options)
    : SingleChoiceTableView(frame, color::colorFromHexRGB("55b700"), color::colorFromHexRGB("333333"), false) {
  dataArray_ = std::move(options);
  if (dataArray_.size() > filter_options::kMaxOptions) dataArray_.resize(filter_options::kMaxOptions);
}

void CustomFilterTableView::setDataArray(std::vector<platform::Json> options) {
  dataArray_ = std::move(options);
  if (dataArray_.size() > filter_options::kMaxOptions) dataArray_.resize(filter_options::kMaxOptions);
  // Example: with row 4 chosen and a new list of three options, the choice falls back to row 0, so
  // it never points past the list.
  if (chosenRow_ >= static_cast<long>(dataArray_.size())) chosenRow_ = 0;
  filterTableView()->reloadData();
}

std::string CustomFilterTableView::titleAt(size_t row) const { return filter_options::text(dataArray_[row], "text"); }

void CustomFilterTableView::reportRow(const ui::IndexPath& indexPath) {
  // With no live delegate the index goes nowhere.
  if (auto d = delegate()) d->didFilterDataWithIndex(indexPath.row);
}

void CustomFilterTableView::getDistictData() {
  std::weak_ptr<CustomFilterTableView> weak = std::static_pointer_cast<CustomFilterTableView>(shared_from_this());
  InterfaceManager::getNearbyMessage(platform::Json::object(), 1,
                                     [weak](bool success, const std::optional<std::string>&, const ReplyObject& reply) {
                                       auto view = weak.lock();
                                       auto config = reply.as<NearbyFilterModel>();
                                       // A closed view, a failed request or a reply without sorts
                                       // leaves the rows as they were.
                                       if (!view || !success || !config || !config->sorts) return;
                                       view->setDataArray(filter_options::fromJson(*config->sorts));
                                     });
}
