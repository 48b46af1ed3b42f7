// The daemon's settings description (resources/xscreensaver/quellorin.xml): a well-formed file
// of the daemon's elements whose every argument is one the program reads, as what it says, and
// which offers each of the saver's run settings.

#include <glib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/sdl/hack_options.h"

namespace {

struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string parent;
};

struct Parsed {
  std::vector<Element> elements;
  std::vector<std::string> stack;
  std::string description;
};

void OnStart(GMarkupParseContext*, const gchar* name, const gchar** names, const gchar** values,
             gpointer data, GError**) {
  Parsed* parsed = static_cast<Parsed*>(data);
  Element element;
  element.name = name;
  element.parent = parsed->stack.empty() ? "" : parsed->stack.back();
  for (int i = 0; names[i]; ++i) element.attributes[names[i]] = values[i];
  parsed->elements.push_back(element);
  parsed->stack.push_back(name);
}

void OnEnd(GMarkupParseContext*, const gchar*, gpointer data, GError**) {
  static_cast<Parsed*>(data)->stack.pop_back();
}

void OnText(GMarkupParseContext*, const gchar* text, gsize length, gpointer data, GError**) {
  Parsed* parsed = static_cast<Parsed*>(data);
  if (!parsed->stack.empty() && parsed->stack.back() == "_description")
    parsed->description.append(text, length);
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

class DaemonSettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(std::string(QUELLORIN_SOURCE_DIR) + "/resources/xscreensaver/quellorin.xml");
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    std::string xml = text.str();
    // The daemon reads the file as ISO-8859-1; the text must be plain ASCII to read the same.
    for (unsigned char c : xml) ASSERT_LT(c, 0x80);
    // GMarkup does not take the XML declaration; everything after it is checked.
    std::size_t start = xml.find("?>");
    ASSERT_NE(start, std::string::npos);
    ASSERT_EQ(xml.rfind("<?xml version=\"1.0\"", 0), 0u);
    GMarkupParser parser{OnStart, OnEnd, OnText, nullptr, nullptr};
    GMarkupParseContext* context =
        g_markup_parse_context_new(&parser, G_MARKUP_DEFAULT_FLAGS, &parsed_, nullptr);
    GError* error = nullptr;
    std::string body = xml.substr(start + 2);
    bool ok = g_markup_parse_context_parse(context, body.c_str(), static_cast<gssize>(body.size()),
                                           &error) &&
              g_markup_parse_context_end_parse(context, &error);
    std::string message = error ? error->message : "";
    if (error) g_error_free(error);
    g_markup_parse_context_free(context);
    ASSERT_TRUE(ok) << message;
  }

  // The options the program takes from one argument text of the file.
  HackOptions Read(const std::string& argumentText) {
    HackOptions options;
    std::string error;
    EXPECT_TRUE(ParseHackOptions(SplitWords(argumentText), &options, &error))
        << argumentText << ": " << error;
    EXPECT_TRUE(options.rest.empty()) << argumentText << " is not the program's";
    return options;
  }

  Parsed parsed_;
};

TEST_F(DaemonSettingsFile, UsesOnlyTheDaemonsElementsUnderOneScreensaver) {
  const std::set<std::string> known = {"screensaver", "command", "number", "boolean",     "select",
                                       "option",      "hgroup",  "vgroup", "_description"};
  ASSERT_FALSE(parsed_.elements.empty());
  EXPECT_EQ(parsed_.elements.front().name, "screensaver");
  EXPECT_EQ(parsed_.elements.front().attributes["name"], "quellorin");
  EXPECT_FALSE(parsed_.elements.front().attributes["_label"].empty());
  std::set<std::string> ids;
  for (std::size_t i = 0; i < parsed_.elements.size(); ++i) {
    const Element& e = parsed_.elements[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(known.count(e.name), 1u);
    if (i > 0) {
      EXPECT_FALSE(e.parent.empty());
    }
    if (e.name == "option") {
      EXPECT_EQ(e.parent, "select");
    }
    if (e.name == "number" || e.name == "boolean" || e.name == "select") {
      ASSERT_EQ(e.attributes.count("id"), 1u);
      EXPECT_TRUE(ids.insert(e.attributes.at("id")).second) << "id used twice";
    }
  }
  EXPECT_GT(parsed_.description.size(), 40u);
}

TEST_F(DaemonSettingsFile, TheCommandDrawsIntoTheDaemonsWindow) {
  int commands = 0;
  for (const Element& e : parsed_.elements) {
    if (e.name != "command") continue;
    ++commands;
    EXPECT_EQ(Read(e.attributes.at("arg")).target, HackTarget::Root);
  }
  EXPECT_EQ(commands, 1);
}

TEST_F(DaemonSettingsFile, EveryArgumentIsReadAsTheSettingItNames) {
  std::set<std::string> offered;
  int defaults = 0;
  for (const Element& e : parsed_.elements) {
    SCOPED_TRACE(e.name + " " + (e.attributes.count("id") ? e.attributes.at("id") : ""));
    if (e.name == "option" || e.name == "boolean") {
      bool any = false;
      for (const char* key : {"arg-set", "arg-unset"}) {
        auto it = e.attributes.find(key);
        if (it == e.attributes.end()) continue;
        any = true;
        HackOptions options = Read(it->second);
        ASSERT_FALSE(options.overrides.empty());
        for (const auto& [name, value] : options.overrides) offered.insert(name);
      }
      // Each choice list has exactly one entry that passes nothing: the stored setting.
      if (!any && e.name == "option") ++defaults;
      if (e.name == "boolean") {
        EXPECT_TRUE(any);
      }
    }
    if (e.name == "number") {
      const std::string arg = e.attributes.at("arg");
      ASSERT_NE(arg.find('%'), std::string::npos);
      long low = std::stol(e.attributes.at("low"));
      long high = std::stol(e.attributes.at("high"));
      long fallback = std::stol(e.attributes.at("default"));
      EXPECT_LE(low, fallback);
      EXPECT_LE(fallback, high);
      auto with = [&](long value) {
        std::string text = arg;
        text.replace(text.find('%'), 1, std::to_string(value));
        return SplitWords(text);
      };
      if (e.attributes.at("id") == "delay") {
        // The frame rate slider is no stored setting: microseconds between frames for this run,
        // its high end the slowest, its low end 0 (unlimited); the default is 30 a second.
        for (long value : {low, fallback, high}) {
          HackOptions options = Read(arg.substr(0, arg.find('%')) + std::to_string(value));
          EXPECT_TRUE(options.overrides.empty());
          EXPECT_TRUE(options.frameRateSet);
          EXPECT_DOUBLE_EQ(options.frameRateFps,
                           value == 0 ? 0.0 : 1e6 / static_cast<double>(value));
        }
        EXPECT_NEAR(1e6 / static_cast<double>(fallback), 30.0, 0.01);
        EXPECT_EQ(e.attributes.count("convert") ? e.attributes.at("convert") : "", "invert");
        HackOptions options;
        std::string error;
        EXPECT_FALSE(ParseHackOptions(with(low - 1), &options, &error));
        continue;
      }
      for (long value : {low, fallback, high}) {
        HackOptions options = Read(arg.substr(0, arg.find('%')) + std::to_string(value));
        ASSERT_EQ(options.overrides.size(), 1u);
        EXPECT_EQ(options.overrides.begin()->second, static_cast<DWORD>(value));
        offered.insert(options.overrides.begin()->first);
      }
      // The slider's ends are the program's: one step beyond is refused.
      for (long value : {low - 1, high + 1}) {
        HackOptions options;
        std::string error;
        EXPECT_FALSE(ParseHackOptions(with(value), &options, &error)) << value;
      }
    }
  }
  int selects = 0;
  for (const Element& e : parsed_.elements) selects += e.name == "select";
  EXPECT_EQ(defaults, selects);
  const std::set<std::string> settings = {"ShowTime", "DigClock_24H", "ShowFPS", "Music",
                                          "SFX",      "MusicVolume",  "GmCntrl", "UseMoreGrass"};
  EXPECT_EQ(offered, settings);
}

TEST_F(DaemonSettingsFile, IsAGlHackWhoseSoundIsOffUnlessTicked) {
  const Element& top = parsed_.elements.front();
  ASSERT_EQ(top.attributes.count("gl"), 1u);
  EXPECT_EQ(top.attributes.at("gl"), "yes");
  // A boolean with only arg-set is off until ticked: the run then gets no sound option, and a
  // daemon's run without one is silent.
  int sound = 0;
  for (const Element& e : parsed_.elements) {
    if (e.name != "boolean" || !e.attributes.count("arg-set")) continue;
    HackOptions options = Read(e.attributes.at("arg-set"));
    if (!options.overrides.count("Music")) continue;
    ++sound;
    EXPECT_EQ(e.attributes.count("arg-unset"), 0u);
    EXPECT_EQ(options.overrides.at("Music"), 2u);
    EXPECT_EQ(options.overrides.at("SFX"), 2u);
  }
  EXPECT_EQ(sound, 1) << "one checkbox turns music and sounds on";
}

TEST_F(DaemonSettingsFile, DescriptionParagraphsStartFlushAndEndWithItsAuthor) {
  // The dialog joins each paragraph's lines: a line that starts with a blank shows as a stray
  // space at the start of a line or paragraph.
  std::string text = parsed_.description;
  std::istringstream lines(text);
  std::vector<std::string> paragraphLines;
  for (std::string line; std::getline(lines, line);) {
    bool closingIndent = line.find_first_not_of(' ') == std::string::npos;
    if (closingIndent) continue;
    EXPECT_NE(line[0], ' ') << "\"" << line << "\"";
    EXPECT_NE(line[0], '\t') << "\"" << line << "\"";
    EXPECT_NE(line.back(), ' ') << "\"" << line << "\"";
    paragraphLines.push_back(line);
  }
  ASSERT_FALSE(paragraphLines.empty());
  const std::string& last = paragraphLines.back();
  EXPECT_EQ(last.rfind("Written by ", 0), 0u) << last;
  ASSERT_GE(last.size(), 7u);
  // "...; YEAR."
  EXPECT_EQ(last.substr(last.size() - 7, 2), "; ") << last;
  EXPECT_EQ(last.back(), '.');
}

}  // namespace
