/*
 * Shows a Markdown document in a text browser beside a tree of its headings, with a search line
 * below. The tree is built once from the loaded document: each item stores the text position of
 * its heading, and a click turns that position back into a block to scroll to. Jumps and searches
 * share the browser's text cursor, so a search goes on from the heading last chosen.
 */
#include "fManual.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <vector>

#include "uGuard.h"
#include "uSettings.h"

namespace {
constexpr QSize StartSize(900, 700);
// The contents item keeps the position of its heading's block.
constexpr int BlockPositionRole = Qt::UserRole;
}  // namespace

TfrmManual::TfrmManual(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName("frmManual");
  setWindowTitle("Visaro Manual");
  resize(StartSize);

  tvContents = new QTreeWidget(this);
  tvContents->setObjectName("tvContents");
  tvContents->setHeaderHidden(true);
  tvContents->header()->setStretchLastSection(true);
  tbManual = new QTextBrowser(this);
  tbManual->setObjectName("tbManual");
  // The links of the manual lead out of the program, to the browser.
  tbManual->setOpenExternalLinks(true);
  // Has to come before FillContents, which reads the headings from the loaded document; read as
  // Markdown, they carry the levels used there.
  tbManual->setSource(QUrl(Source), QTextDocument::MarkdownResource);

  edFind = new QLineEdit(this);
  edFind->setObjectName("edFind");
  edFind->setPlaceholderText("Find in the manual");
  edFind->setClearButtonEnabled(true);
  Label_Find = new QLabel(this);
  Label_Find->setObjectName("Label_Find");

  auto* splitter = new QSplitter(this);
  splitter->setObjectName("Splitter_Manual");
  splitter->addWidget(tvContents);
  splitter->addWidget(tbManual);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({220, StartSize.width() - 220});
  auto* findRow = new QHBoxLayout;
  findRow->addWidget(edFind, 1);
  findRow->addWidget(Label_Find);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter, 1);
  layout->addLayout(findRow);

  connect(tvContents, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { Guarded([&] { tvContentsClick(item); }); });
  connect(tvContents, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { Guarded([&] { tvContentsClick(item); }); });
  connect(edFind, &QLineEdit::returnPressed, this, [this] { Guarded([this] { edFindReturn(); }); });
  // A verdict on the previous text must not stand beside a new one.
  connect(edFind, &QLineEdit::textChanged, Label_Find, &QLabel::clear);
  FillContents();
  KeepWindowPlace(*this);
}

void TfrmManual::FillContents() {
  // Each heading goes below the nearest heading of a higher level before it.
  std::vector<std::pair<int, QTreeWidgetItem*>> parents;
  for (QTextBlock block = tbManual->document()->begin(); block.isValid(); block = block.next()) {
    const int level = block.blockFormat().headingLevel();
    if (level <= 0) continue;
    while (!parents.empty() && parents.back().first >= level) parents.pop_back();
    // With levels 1, 3, 2 in turn, the 3 goes below the 1; the 2 then drops the 3 from the stack
    // and also goes below the 1.
    auto* item = parents.empty() ? new QTreeWidgetItem(tvContents)
                                 : new QTreeWidgetItem(parents.back().second);
    item->setText(0, block.text());
    item->setData(0, BlockPositionRole, block.position());
    parents.emplace_back(level, item);
  }
  tvContents->expandToDepth(0);
}

void TfrmManual::tvContentsClick(QTreeWidgetItem* item) {
  if (!item) return;
  const QTextBlock block =
      tbManual->document()->findBlock(item->data(0, BlockPositionRole).toInt());
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  tbManual->setTextCursor(cursor);
  // The heading at the top of the page, not merely somewhere in sight.
  const QRectF place = tbManual->document()->documentLayout()->blockBoundingRect(block);
  // The scroll bar limits the value to its maximum, so a heading near the end may stay lower on
  // the page.
  tbManual->verticalScrollBar()->setValue(static_cast<int>(place.top()));
}

void TfrmManual::edFindReturn() {
  const QString text = edFind->text();
  if (text.isEmpty()) return;
  // A match is left selected, so the next Return goes on behind it.
  if (tbManual->find(text)) {
    Label_Find->clear();
    return;
  }
  // Past the last place: from the top again.
  QTextCursor start = tbManual->textCursor();
  start.movePosition(QTextCursor::Start);
  tbManual->setTextCursor(start);
  // A text with a single match is found again here. Without a match the cursor stays at the top.
  Label_Find->setText(tbManual->find(text) ? "From the top again." : "Not in the manual.");
}
