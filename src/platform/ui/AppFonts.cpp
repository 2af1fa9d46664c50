#include "platform/ui/AppFonts.h"

#include <sys/stat.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <set>

#include "platform/text/HtmlEscape.h"

namespace ui::app_fonts {
namespace {

constexpr FontFile kFiles[] = {
#include "platform/ui/AppFontFiles.inc"
};

constexpr const char* kSystemFontsFolder = "/usr/share/fonts";
// Where Debian's fontconfig keeps its caches of the system fonts folder (fc-cache writes them when a font package
// is installed): read, so that the configuration is made without opening every font file.
constexpr const char* kSystemCacheFolder = "/var/cache/fontconfig";

// A folder the configuration can name: fontconfig reads "*" and "?" in a file's name as a pattern, and the files
// are named by their absolute paths.
bool nameable(const std::filesystem::path& folder) {
  return folder.is_absolute() && folder.string().find_first_of("*?") == std::string::npos;
}

// The configuration's text. Its folders are those the files lie in, and of all they hold only the files named are
// taken (`acceptfont` before a `rejectfont` of everything): another package's font in the same folder, as
// fonts-noto-mono puts one beside the Noto fonts, is left out. The rules are the few drawing needs of the ones a
// system's fontconfig brings: what pango asks for emoji (the language "und-zsye", or the "emoji" family) is the
// colour emoji font, its pictures (bitmaps of one size) scaled to the size asked for; the CJK font is followed by
// Noto Sans and DejaVu Sans for what it lacks (the others follow as fontconfig ranks them); and a bold text in a
// font without a bold face, as the CJK font is, is drawn emboldened.
std::string configurationText() {
  const std::filesystem::path& fonts = folder();
  std::string xml = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
  if (nameable(fonts)) {
    // Caches are written, where one is missing or stale, only to the user's own cache folder, as for any
    // program's fonts of the user's.
    xml += std::string("<cachedir prefix=\"xdg\">fontconfig</cachedir>\n<cachedir>") + kSystemCacheFolder +
           "</cachedir>\n";
    std::set<std::string> folders;
    for (const FontFile& file : files()) folders.insert((fonts / file.path).parent_path().string());
    for (const std::string& f : folders) xml += "<dir>" + platform::html::escapeXml(f) + "</dir>\n";
    xml += "<selectfont>\n<acceptfont>\n";
    for (const FontFile& file : files())
      xml += "<glob>" + platform::html::escapeXml((fonts / file.path).string()) + "</glob>\n";
    xml += "</acceptfont>\n";
  } else {
    xml += "<selectfont>\n";
  }
  xml += R"(<rejectfont><glob>*</glob></rejectfont>
</selectfont>
<match><test name="lang"><string>und-zsye</string></test>
<test qual="all" name="color" compare="not_eq"><bool>true</bool></test>
<test qual="all" name="color" compare="not_eq"><bool>false</bool></test>
<edit name="color" mode="append"><bool>true</bool></edit></match>
<alias binding="same"><family>emoji</family><prefer><family>Noto Color Emoji</family></prefer></alias>
<match target="font">
<test name="outline" compare="eq"><bool>false</bool></test>
<edit name="pixelsizefixupfactor" mode="assign">
<divide><name target="pattern">pixelsize</name><name target="font">pixelsize</name></divide></edit>
</match>
<match target="font">
<test name="outline" compare="eq"><bool>false</bool></test>
<test name="pixelsizefixupfactor" compare="not_eq"><double>1.0</double></test>
<edit name="matrix" mode="assign"><times><name>matrix</name>
<matrix><name>pixelsizefixupfactor</name><double>0</double><double>0</double><name>pixelsizefixupfactor</name></matrix>
</times></edit>
<edit name="size" mode="assign"><divide><name>size</name><name>pixelsizefixupfactor</name></divide></edit>
</match>
<alias binding="weak"><family>WenQuanYi Micro Hei</family>
<accept><family>Noto Sans</family><family>DejaVu Sans</family></accept></alias>
<match target="font">
<test name="weight" compare="less_eq"><const>medium</const></test>
<test target="pattern" name="weight" compare="more_eq"><const>bold</const></test>
<edit name="embolden" mode="assign"><bool>true</bool></edit>
<edit name="weight" mode="assign"><const>bold</const></edit>
</match>
</fontconfig>
)";
  return xml;
}

}  // namespace

std::span<const FontFile> files() { return kFiles; }

const std::filesystem::path& folder() {
  static const std::filesystem::path chosen = [] {
    const char* named = std::getenv("VELMO_FONTS_FOLDER");
    return std::filesystem::path(named && *named ? named : kSystemFontsFolder);
  }();
  return chosen;
}

std::vector<FontFile> missing() {
  std::vector<FontFile> absent;
  const bool usable = nameable(folder());
  for (const FontFile& file : files()) {
    struct stat st {};
    if (!usable || ::stat((folder() / file.path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) absent.push_back(file);
  }
  return absent;
}

std::string missingNotice(const std::vector<FontFile>& files) {
  std::map<std::string_view, std::vector<const FontFile*>> byPackage;
  std::vector<std::string_view> order;
  for (const FontFile& file : files) {
    auto& listed = byPackage[file.package];
    if (listed.empty()) order.push_back(file.package);
    listed.push_back(&file);
  }
  std::string notice;
  for (const std::string_view package : order) {
    const auto& listed = byPackage[package];
    notice += "the app's font " + (folder() / listed.front()->path).string();
    if (listed.size() > 1) notice += " and " + std::to_string(listed.size() - 1) + " more of its files";
    notice += " (" + std::string(package) +
              ") cannot be found: what it draws is drawn without it (scripts/setup.sh installs the package)\n";
  }
  return notice;
}

FcConfig* configuration() {
  static FcConfig* const made = [] {
    FcConfig* config = FcConfigCreate();
    const std::string text = configurationText();
    // Fonts that cannot be read are left out as missing ones are: nothing else stands in for them.
    FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(text.c_str()), FcFalse);
    FcConfigBuildFonts(config);
    // Fontconfig's own current configuration too: pango loads the system's on a thread of its own at its first font
    // map unless one is current (parsing every rule file and cache of the machine's fonts, for nothing).
    FcConfigSetCurrent(config);
    return config;
  }();
  return made;
}

}  // namespace ui::app_fonts
