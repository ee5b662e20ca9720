// The 40-item library of the views' tests and screenshots: generated pictures of many shapes,
// links (some with a preview picture) on reserved example names and 127.0.0.1, so nothing is
// fetched, notes of every length, and files, added over six days (UTC times; the newest on
// Monday 7 December 2026 at 10:00).
#pragma once

#include <cmath>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include "library/ingest.h"
#include "library/store.h"
#include "tests/support/files.h"

namespace views_fixture {

namespace fs = std::filesystem;

// The sum of the four lists below: 16 pictures, 10 links, 8 notes and 6 files. It is written by
// hand and seed adds whatever the lists hold, so adding or removing an entry means changing this
// number too.
inline constexpr size_t kItems = 40;
// Monday 7 December 2026, 10:00 UTC.
inline constexpr double kNewest = 1796637600;
// In seconds, as are kNewest and the times seed derives from both.
inline constexpr double kHour = 3600;

// The size in pixels and the base hue of a generated picture; write_picture derives its other
// colours from that hue.
struct Picture {
  int width;
  int height;
  int hue;  // 0..359
};
// Built on the first call and shared by reference afterwards. An entry's position gives its file
// name in seed, so entry 0 becomes picture-0.png.
inline const std::vector<Picture>& pictures() {
  static const std::vector<Picture> list = {
      {480, 320, 210}, {320, 480, 20},  {400, 400, 140}, {600, 200, 280}, {200, 520, 50},
      {450, 300, 190}, {360, 360, 330}, {500, 280, 100}, {300, 450, 250}, {520, 390, 10},
      {280, 420, 170}, {640, 360, 60},  {340, 340, 300}, {420, 560, 230}, {560, 320, 120},
      {380, 500, 0}};
  return list;
}

// A soft diagonal gradient with a disc, so covers tell apart at a glance.
inline void write_picture(const fs::path& file, const Picture& p) {
  // A new QImage starts with undefined pixels; the gradient fill below covers the whole rectangle,
  // so none of them reach the file.
  QImage image(p.width, p.height, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, p.width, p.height);
  gradient.setColorAt(0, QColor::fromHsl(p.hue, 150, 120));
  // The remainder keeps the turned hue within 0..359: hue 330 ends the gradient at 10, and its
  // disc, half a turn away, gets 150.
  gradient.setColorAt(1, QColor::fromHsl((p.hue + 40) % 360, 170, 190));
  painter.fillRect(image.rect(), gradient);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromHsl((p.hue + 180) % 360, 120, 200, 180));
  // A quarter of the shorter side keeps the whole disc inside even a narrow picture: 600 by 200
  // gives radius 50 around (400, 66).
  const int r = std::min(p.width, p.height) / 4;
  painter.drawEllipse(QPoint(p.width * 2 / 3, p.height / 3), r, r);
  // Painting ends before save reads the image.
  painter.end();
  // QImage::save creates no folders, so the parent must exist first. The format follows the file's
  // suffix, which is .png for the names seed passes.
  fs::create_directories(file.parent_path());
  image.save(QString::fromStdString(file.string()));
}

// A bookmark to seed. With `picture` set, seed ingests a generated 480 by 270 image for it;
// otherwise the item starts out bare.
struct Link {
  const char* address;
  const char* title;
  bool picture;
};
inline const std::vector<Link>& links() {
  static const std::vector<Link> list = {
      {"https://example.com/field-notes", "Field notes on light and colour", true},
      {"https://example.org/typography", "A short history of typography", false},
      {"https://www.example.net/recipes/bread", "Slow bread, step by step", true},
      {"http://127.0.0.1:8000/dashboard", "Local dashboard", false},
      {"https://docs.example.com/guide", "The reading guide", false},
      {"https://example.com/gallery/winter", "Winter gallery", true},
      {"https://blog.example.org/2026/notes", "Notes from the workshop", false},
      {"https://example.net/maps", "Hand-drawn maps", true},
      {"https://shop.example.com/lamp", "Desk lamp in brass", false},
      {"https://example.org/talks/44", "Talk: designing calm software", false}};
  return list;
}

// The commas end the notes, not the line breaks: adjacent literals join into one long note. A lost
// comma would merge two notes and leave the library short of kItems.
inline const std::vector<std::string>& notes() {
  static const std::vector<std::string> list = {
      "Buy film for the weekend.",
      "Ideas for the studio: more plants, a second shelf by the window, the warm lamp.",
      "",
      "Remember the quote from the lecture about patience and attention, and how making things "
      "slowly is its own kind of thinking. Write it on the first page of the new notebook.",
      "Call back on Thursday",
      "Palette: ochre, slate, soft white",
      "A long walk by the river, the light at five, the cold hands, the warm bakery on the "
      "corner, the bus home, the quiet evening, and the long letter written but not sent yet. "
      "Maybe tomorrow.",
      "Tea"};
  return list;
}

// Names must differ, because each is also the file's path in the scratch folder and a repeated one
// would overwrite the earlier file.
inline const std::vector<std::string>& files() {
  static const std::vector<std::string> list = {"Quarterly report.pdf", "Invoice 0412.pdf",
                                                "Floor plan.dwg", "Budget 2027.xlsx",
                                                "Contract draft.docx", "Scan.tiff"};
  return list;
}

// Adds the 40 items to `store` (a library at `root`); `scratch` holds the source files.
inline void seed(store::Store& store, const fs::path& root, const fs::path& scratch) {
  std::vector<records::NewItem> items;
  // Pictures, and links and files that carry a picture of their own.
  const auto picture_item = [&](const std::string& name, const Picture& p) {
    const fs::path file = scratch / name;
    write_picture(file, p);
    auto outcome = ingest::ingest_file(root, file, nullptr);
    if (!outcome.ok()) throw std::runtime_error(outcome.error().full());
    return std::get<records::NewItem>(std::move(outcome).value());
  };
  for (size_t i = 0; i < pictures().size(); ++i) {
    items.push_back(picture_item("picture-" + std::to_string(i) + ".png", pictures()[i]));
  }
  for (size_t i = 0; i < links().size(); ++i) {
    const Link& l = links()[i];
    records::NewItem item = records::NewItem::new_(records::ItemKind::Link);
    // The ingested item replaces the bare one entirely, so address, title and the enriched mark
    // are set after this branch, for both sorts of link.
    if (l.picture) {
      // Steps the hue by 60 for each position and wraps it: link 0 gets 40, link 5 gets 340, and
      // link 7 gets 460 - 360 = 100.
      item = picture_item("link-" + std::to_string(i) + ".png",
                          {480, 270, static_cast<int>(40 + 60 * i) % 360});
      // Turns the ingested picture into a link: the kind changes and the picture's own dimensions
      // are dropped, while the rest of what ingest filled in stays.
      item.kind = records::ItemKind::Link;
      item.width.reset();
      item.height.reset();
    }
    item.sourceURL = l.address;
    item.title = l.title;
    item.enriched = true;
    items.push_back(std::move(item));
  }
  for (const std::string& text : notes()) {
    records::NewItem item = records::NewItem::new_(records::ItemKind::Text);
    item.note = text;
    items.push_back(std::move(item));
  }
  for (const std::string& name : files()) {
    const fs::path file = scratch / name;
    // The name is part of the contents, so no two files hold the same bytes.
    test_support::write_file(file, "placeholder contents of " + name + "\n");
    auto outcome = ingest::ingest_file(root, file, nullptr);
    if (!outcome.ok()) throw std::runtime_error(outcome.error().full());
    records::NewItem item = std::get<records::NewItem>(std::move(outcome).value());
    // Set whatever kind ingest chose, since names such as Scan.tiff belong to picture formats
    // while the contents are plain text.
    item.kind = records::ItemKind::File;
    items.push_back(std::move(item));
  }
  // Interleaved by kind, then spread over six days, newest first, some hours apart.
  std::vector<records::NewItem> order;
  // Round 0 takes items 0, 5, 10 up to 35, round 1 takes 1, 6 up to 36, and so on, so five rounds
  // place all 40 and each round mixes pictures, links, notes and files. Every item needs a
  // non-empty id here: one without would never be taken and the loop would not end.
  for (size_t round = 0; order.size() < items.size(); ++round) {
    for (size_t k = 0; k < items.size(); ++k) {
      if (k % 5 == round % 5 && !items[k].id.empty()) {
        order.push_back(std::move(items[k]));
        // The empty id marks the slot as taken. It is cleared explicitly because a moved-from
        // string may still hold text.
        items[k].id.clear();
      }
    }
  }
  for (size_t i = 0; i < order.size(); ++i) {
    // Whole-number division gives the day and the remainder the hour, seven items a day. Item 0
    // falls on Monday at 10:00, item 6 at 04:00, item 7 on Sunday at 10:00, and item 39 five days
    // and four hours before the newest. No two times are equal, so sorting by time has no ties.
    const double at = kNewest - static_cast<double>(i / 7) * 24 * kHour -
                      static_cast<double>(i % 7) * kHour;
    order[i].addedAt = at;
    order[i].createdAt = at;
    auto st = store.insert_item(order[i], std::nullopt);
    if (!st.ok()) throw std::runtime_error(st.error().full());
  }
}

}  // namespace views_fixture
