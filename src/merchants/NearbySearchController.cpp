#include "merchants/NearbySearchController.h"

void NearbySearchController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("搜索");
}
