// The barcode reader on pictures the writer made: texts come back byte for byte, whatever paper the code lies
// on, and pictures or texts past the bounds are not read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/camera/BarcodeReader.h"

namespace {

using platform::camera::BarcodeFormat;
using platform::camera::BarcodeReadLimits;
using platform::camera::makeQRCode;
using platform::camera::readBarcode;

TEST(BarcodeReader, ReadsBackWhatTheWriterEncoded) {
  const std::string texts[] = {
      "authcode:7f3a9c&rmac=8CDE521A037F",
      "维墨秤 体重 65.5kg",
      std::string(600, 'z') + "&rmac=0",
      "AUTHCODE:x\nsecond line\t",
  };
  for (const std::string& text : texts) {
    const auto picture = makeQRCode(text, 300);
    ASSERT_TRUE(picture) << text;
    const auto found = readBarcode(*picture);
    ASSERT_TRUE(found) << text;
    EXPECT_EQ(found->format, BarcodeFormat::QRCode);
    EXPECT_EQ(found->text, text);
  }
}

TEST(BarcodeReader, ClearPaperReadsAsWhite) {
  auto picture = makeQRCode("authcode:clear&rmac=001122334455", 200);
  ASSERT_TRUE(picture);
  // Ink only: the white modules become fully transparent, as a code drawn on a clear layer would be.
  for (auto& pixel : picture->pixels) {
    if (pixel == 0xffffffffu) pixel = 0;
  }
  const auto found = readBarcode(*picture);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->text, "authcode:clear&rmac=001122334455");
}

TEST(BarcodeReader, FindsNothingWhereThereIsNoCodeOrTooMuchToRead) {
  ui::Bitmap blank(120, 120);
  for (auto& pixel : blank.pixels) pixel = 0xffffffffu;
  EXPECT_FALSE(readBarcode(blank));
  EXPECT_FALSE(readBarcode(ui::Bitmap()));

  const auto picture = makeQRCode("authcode:a&rmac=001122334455", 400);
  ASSERT_TRUE(picture);
  BarcodeReadLimits small;
  small.maxSide = 399;
  EXPECT_FALSE(readBarcode(*picture, small));
  BarcodeReadLimits fewPixels;
  fewPixels.maxPixels = 400LL * 400LL - 1;
  EXPECT_FALSE(readBarcode(*picture, fewPixels));
  BarcodeReadLimits shortTexts;
  shortTexts.maxTextBytes = 10;
  EXPECT_FALSE(readBarcode(*picture, shortTexts));

  // A bitmap whose pixels do not match its stated size is refused rather than read past its end.
  ui::Bitmap lying(10, 10);
  lying.width = 1000;
  EXPECT_FALSE(readBarcode(lying));
}

TEST(BarcodeReader, WriterRefusesWhatNoQRCodeHolds) {
  EXPECT_FALSE(makeQRCode("fits", 20));
  EXPECT_FALSE(makeQRCode("fits", 5000));
  EXPECT_FALSE(makeQRCode(std::string(8000, 'x'), 1000));
  EXPECT_TRUE(makeQRCode("fits", 21));
}

}  // namespace

namespace {

using platform::camera::BarcodeLibrary;

// The reader is a module opened on first use: one that cannot be opened reads and makes nothing, says why,
// and leaves the app's own module working.
TEST(BarcodeReader, AModuleThatCannotBeOpenedReadsNothing) {
  const auto picture = makeQRCode("authcode:a&rmac=001122334455", 300);
  ASSERT_TRUE(picture) << BarcodeLibrary::shared().loadError();
  EXPECT_EQ(BarcodeLibrary::shared().loadError(), "");

  const std::filesystem::path notAModule =
      std::filesystem::temp_directory_path() / ("BarcodeReaderTest-" + std::to_string(::getpid()) + ".so");
  std::ofstream(notAModule) << "no code here\n";
  for (const std::string& path : {std::string("/nonexistent/libvelmo_barcode.so"), notAModule.string()}) {
    SCOPED_TRACE(path);
    BarcodeLibrary missing(path);
    EXPECT_FALSE(missing.read(*picture));
    EXPECT_FALSE(missing.makeQRCode("fits", 100));
    EXPECT_NE(missing.loadError(), "");
  }
  std::filesystem::remove(notAModule);
  EXPECT_TRUE(readBarcode(*picture));
}

}  // namespace
