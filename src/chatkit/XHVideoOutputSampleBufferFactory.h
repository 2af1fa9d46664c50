#pragma once

#include "platform/camera/VideoCapture.h"
#include "platform/ui/Image.h"

class XHVideoOutputSampleBufferFactory {
 public:
  // The frame as an opaque picture at scale 1, its pixels copied so that it outlives the frame; null for a
  // sample without a pixel buffer or one whose rows do not hold its width. Any thread.
  static ui::ImagePtr imageFromSampleBuffer(const platform::camera::SampleBuffer& sampleBuffer);
};
