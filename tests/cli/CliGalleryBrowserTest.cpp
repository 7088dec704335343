// The gallery visaro-cli writes, opened from the disk in a real browser:
// Debian's chromium, headless. The index and an image page load without a
// message on the console, every image and link they hold (after their
// script ran) leads to a file of the folder, and their screenshots are kept
// in the build folder. A page with faults shows that the checks see them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "uCliRunner.h"
#include "uFileBytes.h"
#include "uGalleryFixtures.h"
#include "uScratchFolder.h"

namespace fs = std::filesystem;

namespace {

using ::testing::HasSubstr;

// Longer than chromium takes on a loaded machine; a browser that hangs is
// stopped then and the test fails, rather than the whole suite waiting.
constexpr const char* BrowserTimeLimitSeconds = "120";

// Chromium as VISARO_CHROMIUM names it, or as the PATH finds it; empty when
// there is none.
std::string ChromiumProgram() {
  if (const char* named = std::getenv("VISARO_CHROMIUM"); named && *named) return named;
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    for (const char* name : {"chromium", "chromium-browser"}) {
      const fs::path program = fs::path(folders.substr(start, end - start)) / name;
      if (access(program.c_str(), X_OK) == 0) return program.string();
    }
    start = end + 1;
  }
  return {};
}

struct TPageCheck {
  std::string Dom;
  // What the browser logged from the page's console: messages, errors and
  // exceptions alike.
  std::vector<std::string> ConsoleLines;
  // The images and links of the page that lead to no file of the folder,
  // or leave it.
  std::vector<std::string> BrokenLinks;
};

std::vector<std::string> Matches(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> found;
  for (std::sregex_iterator match(text.begin(), text.end(), pattern), end; match != end; ++match)
    found.push_back((*match)[1]);
  return found;
}

class GalleryBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Chromium = ChromiumProgram();
    ASSERT_FALSE(Chromium.empty())
        << "The gallery's browser test needs Debian's chromium, which is not installed; "
           "scripts/install-deps.sh installs it (or set VISARO_CHROMIUM to a Chromium).";
    fs::create_directories(VISARO_SCREENSHOT_FOLDER);
  }

  // A gallery of the recorded branch, written by visaro-cli as a user does.
  fs::path WriteGallery() {
    TImageEvolutionModel model;
    RecordBranches(model, Folder.File("history.sqlite"));
    const TCliRun run = RunCommand(
        {{"gallery", "--history", Folder.File("history.sqlite"), "-o", "gallery"}, Folder.Path()});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    return Folder.Path() / "gallery";
  }

  // Runs chromium on the page with a profile and a home of its own.
  TCliRun Browse(const fs::path& page, const std::vector<std::string>& request) {
    const std::string profile = Folder.File("profile-" + std::to_string(++Runs));
    std::vector<std::string> arguments = {"--kill-after=10",
                                          BrowserTimeLimitSeconds,
                                          Chromium,
                                          "--headless",
                                          "--disable-gpu",
                                          "--no-first-run",
                                          "--disable-background-networking",
                                          "--disable-component-update",
                                          "--disable-sync",
                                          "--user-data-dir=" + profile,
                                          "--enable-logging=stderr",
                                          "--v=0"};
    // Chromium's sandbox refuses to start as root, as in a container.
    if (geteuid() == 0) arguments.push_back("--no-sandbox");
    arguments.insert(arguments.end(), request.begin(), request.end());
    arguments.push_back("file://" + fs::absolute(page).string());
    const std::string home = Folder.File("home");
    return RunCommand({.Arguments = arguments,
                       .Folder = Folder.Path(),
                       .Environment = {{"HOME", home},
                                       {"XDG_CONFIG_HOME", home + "/.config"},
                                       {"XDG_CACHE_HOME", home + "/.cache"}},
                       .Program = "/usr/bin/timeout"});
  }

  TPageCheck Check(const fs::path& page) {
    const TCliRun run = Browse(page, {"--dump-dom"});
    TPageCheck check;
    check.Dom = run.Out;
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_THAT(run.Out, HasSubstr("</html>")) << run.Error;
    check.ConsoleLines = Matches(run.Error, std::regex("(:CONSOLE[^\n]*)"));
    for (const std::string& target :
         Matches(run.Out, std::regex(R"re((?:src|href)="([^"]*)")re"))) {
      if (target == "data:,") continue;
      const std::string file = target.substr(0, target.find('#'));
      const fs::path resolved = (page.parent_path() / file).lexically_normal();
      const bool inside =
          !resolved.lexically_relative(Folder.Path() / "gallery").string().starts_with("..");
      if (target.find(':') != std::string::npos || target.starts_with("/") || !inside ||
          !fs::is_regular_file(resolved))
        check.BrokenLinks.push_back(target);
    }
    return check;
  }

  void Screenshot(const fs::path& page, const std::string& name, const char* size) {
    const fs::path shot = fs::path(VISARO_SCREENSHOT_FOLDER) / name;
    fs::remove(shot);
    const TCliRun run = Browse(page, {"--hide-scrollbars", std::string("--window-size=") + size,
                                      "--screenshot=" + shot.string()});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    ASSERT_TRUE(fs::exists(shot)) << run.Error;
    EXPECT_EQ(ReadBytes(shot).substr(1, 3), "PNG");
  }

  TScratchFolder Folder;
  std::string Chromium;
  int Runs = 0;
};

struct TPageCase {
  const char* Name;
  // In the gallery's folder.
  const char* Page;
  // What the page shows once its script ran.
  std::vector<const char*> Shows;
  // Its thumbnails, each loaded as it scrolls into view; -1: not counted.
  int LazyImages;
  const char* Screenshot;
  const char* WindowSize;
};

void PrintTo(const TPageCase& page, std::ostream* out) {
  *out << page.Page;
}

class GalleryPageTest : public GalleryBrowserTest,
                        public ::testing::WithParamInterface<TPageCase> {};

TEST_P(GalleryPageTest, LoadsWithEveryImageAndLinkInPlace) {
  const TPageCase& page = GetParam();
  const fs::path gallery = WriteGallery();
  const TPageCheck check = Check(gallery / page.Page);
  EXPECT_THAT(check.ConsoleLines, ::testing::IsEmpty());
  EXPECT_THAT(check.BrokenLinks, ::testing::IsEmpty());
  if (page.LazyImages >= 0)
    EXPECT_EQ(Matches(check.Dom, std::regex("(<img [^>]*loading=\"lazy\")")).size(),
              static_cast<std::size_t>(page.LazyImages));
  for (const char* shown : page.Shows) EXPECT_THAT(check.Dom, HasSubstr(shown));
  Screenshot(gallery / page.Page, page.Screenshot, page.WindowSize);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, GalleryPageTest,
    ::testing::Values(TPageCase{"TheIndex",
                                "index.html",
                                {"<h2>Generation 3</h2>"},
                                3 * FixtureGridImages,
                                "gallery-index.png",
                                "1280,900"},
                      TPageCase{"AnImagePage",
                                "pages/generation-2-image-10.html",
                                {"src=\"../pictures/generation-2-image-10.png\"",
                                 "src=\"../networks/generation-2-image-10.svg\"", "rel=\"next\""},
                                -1,
                                "gallery-image-page.png",
                                "1280,1400"},
                      TPageCase{"TheLineage",
                                "lineage.html",
                                {"href=\"pages/generation-2-image-10.html\""},
                                3 * FixtureGridImages,
                                "gallery-lineage.png",
                                "1280,900"}),
    [](const ::testing::TestParamInfo<TPageCase>& info) { return std::string(info.param.Name); });

TEST_F(GalleryBrowserTest, AFaultyPageIsCaught) {
  fs::create_directories(Folder.Path() / "gallery");
  const fs::path page = Folder.Path() / "gallery" / "faulty.html";
  WriteBytes(page,
             "<!DOCTYPE html><html><head><title>faulty</title></head><body>"
             "<img src=\"missing.png\"><a href=\"/etc/passwd\">x</a>"
             "<script>var link = document.createElement('a'); link.href = 'added.html';"
             "document.body.appendChild(link); console.error('something failed');"
             "undefinedFunction();</script></body></html>\n");
  const TPageCheck check = Check(page);
  EXPECT_THAT(check.BrokenLinks,
              ::testing::ElementsAre("missing.png", "/etc/passwd", "added.html"));
  ASSERT_EQ(check.ConsoleLines.size(), 2u) << testing::PrintToString(check.ConsoleLines);
  EXPECT_THAT(check.ConsoleLines[0], HasSubstr("something failed"));
  EXPECT_THAT(check.ConsoleLines[1], HasSubstr("undefinedFunction is not defined"));
}

}  // namespace
