// Qt's own path dialog and message box behind the platform's prompts.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "kit/platform.h"
#include "kit/video_clip.h"
#include "support/env_guard.h"

namespace kit {
namespace {

// A folder holding a file and a folder.
struct Folder {
  // Declared first because the two paths below are built from it; the folder and what is in it are
  // removed when this member is destroyed.
  QTemporaryDir dir;
  QString file = dir.path() + "/picture.png";
  QString folder = dir.path() + "/Saved";
  Folder() {
    // The file is closed, and its bytes written out, as f goes out of scope. They are no real
    // picture: the prompts are tested on names alone.
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write("png");
    QDir().mkdir(folder);
  }
};

// Selects the entries named in the dialog's list once they are all listed: the dialog's model
// reads a folder on a thread of its own and lists its entries in batches, as they come.
void select_in(QFileDialog& dialog, const QStringList& names) {
  // The object name Qt gives the list in its own dialog, so this finds nothing in a native one.
  auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
  ASSERT_TRUE(list);
  // Looks through the rows afresh on each call, since indexes found earlier may be out of date
  // once another batch of entries has come in.
  const auto listed = [&] {
    QModelIndexList found;
    for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
      const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
      if (names.contains(index.data().toString())) found.push_back(index);
    }
    return found;
  };
  // A failed assertion in a helper returns from the helper only; the calling test goes on.
  ASSERT_TRUE(video_clip::wait_until([&] { return listed().size() == names.size(); }));
  // Select adds to the selection without clearing it, so "picture.png" and "Saved" end up selected
  // together.
  for (const QModelIndex& index : listed())
    list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Lets two lists be compared whatever order the dialog returns its selection in.
QStringList sorted(QStringList list) {
  list.sort();
  return list;
}

TEST(PlatformPrompts, PathDialogTakesFilesAndFoldersTogether) {
  Folder here;
  PathPromptOptions options{.files = true, .directories = true, .multiple = true,
                            .button = "Add to Library", .title = "Add Files"};
  QFileDialog* dialog = make_path_dialog(options, nullptr, here.dir.path().toStdString());
  dialog->show();
  EXPECT_EQ(dialog->windowTitle(), "Add Files");
  EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Add to Library");
  // Both sides are made canonical because a temporary folder may be reached through a symbolic
  // link.
  EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(here.dir.path()).canonicalPath());
  auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);

  select_in(*dialog, {"picture.png", "Saved"});
  int result = -1;
  QObject::connect(dialog, &QDialog::finished, [&](int r) { result = r; });
  // Read before the dialog is accepted and closes.
  const QStringList selected = dialog->selectedFiles();
  // QFileDialog's accept is protected, so it is called by name through the meta-object. On the
  // same thread this is a direct call, and result is set when it returns.
  QMetaObject::invokeMethod(dialog, "accept");
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(sorted(selected), sorted({here.file, here.folder}));
}

// Without a title the button's text serves as the window title, as with "Import" and "Add". For
// files, multiple makes the difference between ExistingFile and ExistingFiles.
TEST(PlatformPrompts, PathDialogForFoldersOnlyOrFilesOnly) {
  Folder here;
  struct Case {
    PathPromptOptions options;
    QFileDialog::FileMode mode;
    QString title;
  } cases[] = {
      {{.files = false, .directories = true, .button = "Import"}, QFileDialog::Directory, "Import"},
      {{.files = true, .multiple = true, .button = "Add"}, QFileDialog::ExistingFiles, "Add"},
      {{.files = true, .title = "Pick"}, QFileDialog::ExistingFile, "Pick"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    QFileDialog* dialog = make_path_dialog(c.options, nullptr, here.dir.path().toStdString());
    EXPECT_EQ(dialog->fileMode(), c.mode);
    EXPECT_EQ(dialog->windowTitle(), c.title);
    delete dialog;
  }
}

// Types `text` into the dialog's name field key by key, as a person does; the dialog is the
// active window, as one a person types in is (Qt's dialog fills the field from the list's
// selection while the field has no focus).
QLineEdit* type_name(QFileDialog& dialog, const QString& text) {
  auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  // Null tells the caller that nothing was typed: the field was not found or the dialog did not
  // become active in time.
  if (!name) return nullptr;
  dialog.activateWindow();
  if (!video_clip::wait_until([&] { return dialog.isActiveWindow(); })) return nullptr;
  name->setFocus();
  for (const QChar c : text) {
    // A line edit inserts the event's text, so the key code can stay 0 and any character can be
    // typed. sendEvent delivers at once, so the text is complete when this function returns.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(name, &press);
  }
  return name;
}

void press_return(QWidget* widget) {
  // Delivered before sendEvent returns, so callers can check the dialog's state straight
  // afterwards.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
}

// Return on a folder typed in the name field opens it in every kind of prompt, whether typed as
// a full path, by its name in the shown folder or from home; the accept button then still takes
// a folder where the prompt takes folders.
TEST(PlatformPrompts, ReturnOnATypedFolderOpensIt) {
  Folder here;
  // Gives Saved an entry of its own that could be completed once it is open, which is what makes
  // the check for a hidden popup below worthwhile.
  QDir(here.folder).mkdir("Inner");
  QTemporaryDir home_dir;
  test_support::EnvGuard env;
  // Makes "~/Shots" name the folder created here, and not one in the home of whoever runs the
  // test.
  env.set("HOME", home_dir.path().toStdString());
  QDir(home_dir.path()).mkdir("Shots");
  const QString shots = home_dir.path() + "/Shots";
  // The options are filled by position: files, directories, multiple, button, title.
  struct Prompt {
    const char* name;
    PathPromptOptions options;
  } prompts[] = {
      {"files and folders", {true, true, true, "Add to Library", "Add Files"}},
      {"folders only", {false, true, false, "Import", ""}},
      {"files only", {true, false, true, "Add", ""}},
  };
  struct Typed {
    QString text;
    QString opens;
  } typed[] = {{here.folder, here.folder}, {"Saved", here.folder}, {"~/Shots", shots}};
  // Three prompts by three ways of typing make nine dialogs, each a new one so that no text or
  // folder carries over.
  for (const Prompt& p : prompts) {
    for (const Typed& t : typed) {
      SCOPED_TRACE(std::string(p.name) + ": " + t.text.toStdString());
      QFileDialog* dialog = make_path_dialog(p.options, nullptr, here.dir.path().toStdString());
      // Keeps the dialog alive should it close, so the checks can still read it and the delete at
      // the end of the round is the only one.
      dialog->setAttribute(Qt::WA_DeleteOnClose, false);
      dialog->show();
      // Neither Rejected (0) nor Accepted (1), so it stands for a dialog that has not finished.
      int result = -1;
      QObject::connect(dialog, &QDialog::finished, [&](int r) { result = r; });
      QLineEdit* name = type_name(*dialog, t.text);
      ASSERT_TRUE(name);
      press_return(name);
      EXPECT_EQ(result, -1) << "the prompt stays open";
      EXPECT_TRUE(dialog->isVisible());
      // Compared as std::string so that a failure prints readable paths.
      EXPECT_EQ(QDir(dialog->directory()).canonicalPath().toStdString(),
                QDir(t.opens).canonicalPath().toStdString());
      // Opening the folder uses up the typed text; left in place, it would be taken as a name
      // inside the folder just opened.
      EXPECT_EQ(name->text().toStdString(), "");
      ASSERT_TRUE(name->completer());
      EXPECT_FALSE(name->completer()->popup()->isVisible()) << "no completions left showing";
      delete dialog;
    }
  }

  // The accept button with a folder chosen: typed where files and folders are taken, the folder
  // shown where only folders are.
  struct Chosen {
    const char* name;
    PathPromptOptions options;
    QString typed;
  } chosen[] = {
      {"files and folders", prompts[0].options, "Saved"},
      {"folders only", prompts[1].options, ""},
  };
  for (const Chosen& c : chosen) {
    SCOPED_TRACE(c.name);
    // Made in Saved and then moved to its parent, so Saved can be the answer only through what is
    // typed below, not because the dialog began there.
    QFileDialog* dialog = make_path_dialog(c.options, nullptr, here.folder.toStdString());
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setDirectory(here.dir.path());
    dialog->show();
    // For folders only, Return opens Saved and the button then accepts the folder shown. For files
    // and folders, "Saved" stays in the field without Return and the button accepts that name.
    if (c.typed.isEmpty()) {
      press_return(type_name(*dialog, here.folder));
    } else {
      type_name(*dialog, c.typed);
    }
    // Connected after the typing, so a result can only come from the click.
    int result = -1;
    QObject::connect(dialog, &QDialog::finished, [&](int r) { result = r; });
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_TRUE(buttons);
    // Fetched by its standard role, because the options change the text it shows.
    buttons->button(QDialogButtonBox::Open)->click();
    EXPECT_EQ(result, QDialog::Accepted);
    ASSERT_EQ(dialog->selectedFiles().size(), 1);
    EXPECT_EQ(QDir(dialog->selectedFiles()[0]).canonicalPath().toStdString(),
              QDir(here.folder).canonicalPath().toStdString());
    delete dialog;
  }
}

TEST(PlatformPrompts, QtPathPromptOpensAtHomeThenWhereTheLastOneWas) {
  Folder here;
  auto platform = make_qt_platform();
  using Answer = Future<std::optional<std::vector<std::string>>>;
  // The platform hands back only a future, so the dialog is looked for among the top-level
  // widgets. Only a visible one counts: an accepted dialog may still exist when the next is
  // opened.
  auto open_dialog = [&](Answer& answer) -> QFileDialog* {
    answer = platform->prompt_for_paths({.files = true, .directories = true, .multiple = true,
                                         .button = "Add to Library"},
                                        nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
  };

  Answer first;
  QFileDialog* dialog = open_dialog(first);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir::home().canonicalPath());
  // Moves away from home before accepting, so the second prompt can show that it remembers the
  // folder and does not fall back to home.
  dialog->setDirectory(here.dir.path());
  select_in(*dialog, {"picture.png"});
  QMetaObject::invokeMethod(dialog, "accept");
  ASSERT_TRUE(first.ready()) << "the answer comes as the dialog is accepted";
  EXPECT_EQ(first.get(), std::vector<std::string>{here.file.toStdString()});

  Answer second;
  dialog = open_dialog(second);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(here.dir.path()).canonicalPath());
  // Closes the second dialog, whose answer is of no interest here; only its starting folder is.
  dialog->reject();
}

TEST(PlatformPrompts, MessageBoxKeepsAShortDetailOnOneLine) {
  struct Case {
    std::string detail;
    bool one_line;
  } cases[] = {
      {"This cannot be undone.", true},
      {"40 items and their files will be removed for good. This cannot be undone.", true},
      {std::string(30, 'w') + " " + std::string(30, 'w') + " " + std::string(30, 'w'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    QMessageBox* box = make_prompt_box(nullptr, PromptLevel::Warning, "Empty the Trash?", c.detail,
                                       {"Empty Trash", "Cancel"});
    box->show();
    // Lets the box be laid out before its heights are read.
    QApplication::processEvents();
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_TRUE(label);
    // At a width of 5000 none of these details needs to wrap, so this is the height of one line. A
    // taller label has wrapped, as the 92 characters of wide letters must, while the 73 of the
    // second detail must not.
    const int one_line_height = label->heightForWidth(5000);
    if (c.one_line) {
      EXPECT_EQ(label->height(), one_line_height);
    } else {
      EXPECT_GT(label->height(), one_line_height);
      EXPECT_LE(box->width(), 800) << "a long detail wraps";
    }
    ASSERT_EQ(box->buttons().size(), 2);
    EXPECT_EQ(box->defaultButton()->text(), "Empty Trash");
    delete box;
  }
}

// Escape presses the button asked for, else the last one: a question whose default is also its
// safe answer ("Keep Adding") keeps that answer on Escape.
TEST(PlatformPrompts, EscapeChoosesTheNamedButtonElseTheLast) {
  // The answer is the index of the button. With no escape named, "Cancel" is last and gives 1;
  // with escape 0, "Keep Adding" gives 0 although "Quit" comes last.
  struct Case {
    std::vector<std::string> buttons;
    std::optional<size_t> escape;
    int chosen;
  } cases[] = {
      {{"Empty Trash", "Cancel"}, std::nullopt, 1},
      {{"Keep Adding", "Quit"}, 0, 0},
  };
  auto platform = make_qt_platform();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons[0]);
    Future<std::optional<int>> answer =
        platform->prompt(nullptr, PromptLevel::Warning, "Question?", "", c.buttons, c.escape);
    QMessageBox* box = nullptr;
    // The box is not returned by prompt, so the visible one is picked out of the top-level
    // widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
    ASSERT_TRUE(box);
    EXPECT_EQ(box->defaultButton()->text().toStdString(), c.buttons[0]);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box, &escape);
    // The answer need not be there as soon as the key event returns, so it is waited for.
    ASSERT_TRUE(video_clip::wait_until([&] { return answer.ready(); }));
    EXPECT_EQ(answer.get(), c.chosen);
  }
}

}  // namespace
}  // namespace kit
