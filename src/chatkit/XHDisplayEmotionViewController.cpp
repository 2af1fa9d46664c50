/*
 * Titles the emotion detail screen from the kit strings once loaded.
 */
#include "chatkit/XHDisplayEmotionViewController.h"

#include "chatkit/XHDisplayDetailTitles.h"

void XHDisplayEmotionViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  setTitle(xhDisplayDetailTitle("Emotion"));
}
