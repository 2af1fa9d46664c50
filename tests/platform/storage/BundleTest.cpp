#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/bundle/Bundle.h"
#include "platform/fs/FileManager.h"
#include "platform/settings/Settings.h"
#include "support/TestProcess.h"

namespace fs = platform::fs;

namespace {

// A bundle of the test's own, laid out in a temporary folder.
class BundleTest : public ::testing::Test {
 protected:
  BundleTest() {
    root_ = std::filesystem::temp_directory_path() / ("velmo-bundle-" + std::to_string(::getpid()));
    fs::removeItem(root_);
    write("RequestConfig.plist", "<plist><dict><key>k</key><string>v</string></dict></plist>");
    write("region.txt", "110000 北京市\n");
    write("zh-Hans.lproj/ChatPanelKitString.strings",
          "/* the chat panel */\n\"photo\" = \"照片\";\n// the camera\n\"camera\"=\"拍摄\\n\\\"now\\\"\";\n"
          "\"escaped\" = \"\\U4e2d\";\n");
    write("Localizable.strings", "<plist><dict><key>ok</key><string>确定</string></dict></plist>");
    write("Broken.strings", "\"unterminated\" = \"x");
    write("PullKit.bundle/arrow.png", "png");
    write("html/服务协议.html", "<html></html>");
    write("Info.plist", "<plist><dict><key>CFBundleShortVersionString</key><string>9.9</string></dict></plist>");
    app_ = std::make_unique<velmo_test::TestProcess>(root_);
  }
  ~BundleTest() override {
    app_.reset();
    fs::removeItem(root_);
  }
  void write(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(fs::writeFileAtomically(root_ / name, bytes));
  }

  std::filesystem::path root_;
  std::unique_ptr<velmo_test::TestProcess> app_;
};

TEST_F(BundleTest, FindsResourcesByNameAndTypeWithoutLeavingTheBundle) {
  auto& bundle = platform::Bundle::main();
  EXPECT_EQ(bundle.pathForResource("region", "txt"), root_ / "region.txt");
  EXPECT_EQ(bundle.pathForResource("region.txt", ""), root_ / "region.txt");
  EXPECT_EQ(bundle.pathForResource("ChatPanelKitString", "strings"),
            root_ / "zh-Hans.lproj" / "ChatPanelKitString.strings");
  EXPECT_EQ(bundle.pathForResource("服务协议", "html", "html"), root_ / "html" / "服务协议.html");
  EXPECT_EQ(bundle.contentsOfResource("region", "txt"), "110000 北京市\n");
  EXPECT_EQ(bundle.propertyListResource("RequestConfig")->stringForKey("k"), "v");

  for (auto [name, type] :
       {std::pair{"missing", "txt"}, {"../etc/passwd", ""}, {"/etc/passwd", ""}, {"region", "../x"}, {"", "txt"}}) {
    EXPECT_FALSE(bundle.pathForResource(name, type)) << name << "." << type;
  }
  EXPECT_FALSE(bundle.pathForResource("x", "txt", "../.."));

  auto pullKit = bundle.bundleNamed("PullKit.bundle");
  ASSERT_TRUE(pullKit);
  EXPECT_TRUE(pullKit->pathForResource("arrow", "png"));
  EXPECT_FALSE(bundle.bundleNamed("Nothing.bundle"));
}

TEST_F(BundleTest, StringTablesInBothFormsWithTheKeyAsFallback) {
  auto& bundle = platform::Bundle::main();
  EXPECT_EQ(bundle.localizedString("photo", "", "ChatPanelKitString"), "照片");
  EXPECT_EQ(bundle.localizedString("camera", "", "ChatPanelKitString"), "拍摄\n\"now\"");
  EXPECT_EQ(bundle.localizedString("escaped", "", "ChatPanelKitString"), "中");
  EXPECT_EQ(bundle.localizedString("ok"), "确定");
  EXPECT_EQ(bundle.localizedString("missing", "默认"), "默认");
  EXPECT_EQ(bundle.localizedString("missing"), "missing");
  EXPECT_EQ(bundle.localizedString("unterminated", "", "Broken"), "unterminated");
  EXPECT_EQ(bundle.localizedString("x", "", "NoSuchTable"), "x");
  EXPECT_EQ(bundle.infoString("CFBundleShortVersionString"), "9.9");
  EXPECT_FALSE(platform::parseStringTable("\"a\" = ;"));
  EXPECT_FALSE(platform::parseStringTable("\"a\" = \"\\U12\";"));
}

TEST(AppBundle, ShipsItsInfoAndSettings) {
  velmo_test::TestProcess app;
  auto& bundle = platform::Bundle::main();
  EXPECT_TRUE(bundle.infoString("CFBundleShortVersionString"));
  EXPECT_TRUE(bundle.infoString("CFBundleVersion"));
  auto& settings = platform::Settings::shared();
  EXPECT_EQ(settings.value("API_APP_KEY"), "qnzr_7c1e04b9d2a8f63e5b0d9c47a2e1f856");
  EXPECT_EQ(settings.value("PORTAL_CLIENT_KEY"), "node:kit");
  EXPECT_EQ(settings.value("ROUTER_SIGNING_SECRET").size(), 30u);
  EXPECT_EQ(settings.value("REQUEST_SIGNING_SECRET").size(), 32u);
  EXPECT_EQ(settings.value("NO_SUCH_SETTING"), "");

  ::setenv("VELMO_APP_SERVER_BASE_URL", "http://127.0.0.1:9", 1);
  EXPECT_EQ(settings.value("APP_SERVER_BASE_URL"), "http://127.0.0.1:9");
  ::unsetenv("VELMO_APP_SERVER_BASE_URL");
  settings.override("APP_SERVER_BASE_URL", "http://127.0.0.1:10");
  EXPECT_EQ(settings.value("APP_SERVER_BASE_URL"), "http://127.0.0.1:10");
}

TEST(FileManager, ContainerFileOperations) {
  velmo_test::TestProcess app;
  const auto docs = fs::documentsDirectory();
  EXPECT_EQ(docs, app.container() / "Documents");
  EXPECT_TRUE(fs::writeFileAtomically(docs / "a" / "b.txt", "hello"));
  EXPECT_EQ(fs::readFile(docs / "a" / "b.txt"), "hello");
  EXPECT_TRUE(fs::writeFileAtomically(docs / "a" / "b.txt", "replaced"));
  EXPECT_EQ(fs::readFile(docs / "a" / "b.txt"), "replaced");
  EXPECT_EQ(fs::contentsOfDirectory(docs / "a"), (std::vector<std::string>{"b.txt"})) << "no temporary files left";
  EXPECT_FALSE(fs::readFile(docs / "a"));
  EXPECT_FALSE(fs::readFile(docs / "none"));

  EXPECT_TRUE(fs::copyItem(docs / "a", docs / "c"));
  EXPECT_FALSE(fs::copyItem(docs / "a", docs / "c")) << "the destination exists";
  EXPECT_TRUE(fs::moveItem(docs / "c" / "b.txt", docs / "c" / "d.txt"));
  EXPECT_EQ(fs::totalSize(docs), 16u);
  EXPECT_TRUE(fs::modificationDate(docs / "c" / "d.txt"));
  EXPECT_FALSE(fs::modificationDate(docs / "none"));

  EXPECT_FALSE(fs::isExcludedFromBackup(docs / "c"));
  EXPECT_TRUE(fs::setExcludedFromBackup(docs / "c"));
  EXPECT_TRUE(fs::isExcludedFromBackup(docs / "c"));
  std::string why;
  EXPECT_FALSE(fs::setExcludedFromBackup(docs / "none", &why));
  EXPECT_FALSE(why.empty());

  EXPECT_TRUE(fs::removeItem(docs / "c"));
  EXPECT_FALSE(fs::exists(docs / "c"));
  EXPECT_FALSE(fs::contentsOfDirectory(docs / "c"));
}

}  // namespace
