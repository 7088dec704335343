#include "fFitnessMonitor.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "uAnchors.h"
#include "uChartScale.h"
#include "uGuard.h"
#include "uNEATPlatform.h"
#include "uNEATStrFunctions.h"
#include "uQtGenotypeCanvas.h"
#include "uSaveFileDialog.h"
#include "uSettings.h"

namespace {

// Labels, charts and the champion's genes are shown at most this often;
// generations of a fast batch in between are gathered meanwhile.
constexpr int ViewRefreshMilliseconds = 100;

QString ToQString(const std::string& text) {
  return QString::fromStdString(text);
}

QString JoinLines(const std::vector<std::string>& lines) {
  QStringList joined;
  joined.reserve(static_cast<qsizetype>(lines.size()));
  for (const std::string& line : lines) joined.append(ToQString(line));
  return joined.join(QLatin1Char('\n'));
}

QPlainTextEdit* CreateMemo(QWidget* parent, const char* name) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  QFont font(QStringLiteral("Courier New"), 8);
  font.setStyleHint(QFont::TypeWriter);
  memo->setFont(font);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return memo;
}

QWidget* PageWith(QWidget* content) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  content->setParent(page);
  layout->addWidget(content);
  return page;
}

// The axes' numbers in the decimal separator of the labels and the report.
QLocale ChartLocale() {
  QLocale locale = DecimalSeparator() == ',' ? QLocale(QLocale::German) : QLocale::c();
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale;
}

QChartView* CreateChartView(const char* name) {
  auto* chart = new QChart;
  chart->setLocale(ChartLocale());
  chart->setLocalizeNumbers(true);
  chart->setBackgroundRoundness(0);
  chart->setMargins(QMargins(2, 2, 2, 2));
  chart->legend()->hide();
  auto* view = new QChartView(chart);
  view->setObjectName(name);
  view->setRenderHint(QPainter::Antialiasing);
  return view;
}

QLineSeries* AddLineSeries(QChart* chart, const QString& title, const QColor& color, int width) {
  auto* series = new QLineSeries(chart);
  series->setName(title);
  QPen pen(color);
  pen.setWidth(width);
  series->setPen(pen);
  chart->addSeries(series);
  return series;
}

// Why the run actions are off while another window steps the population.
const char* const HostDrivesEvolutionHint =
    "The main window drives evolution; New Generation breeds the next grid.";

constexpr const char* MaxTickStepsProperty = "maxTickSteps";

// Ticks at round numbers from 0, whatever range the axis is given; a short
// axis takes fewer, or its labels would not fit beside each other.
void KeepRoundTicks(QValueAxis* axis, int maxSteps) {
  axis->setProperty(MaxTickStepsProperty, maxSteps);
  // Qt emits the signal from inside its own layout code, where an exception
  // must not arrive.
  const auto placeTicks = [axis, maxSteps](double minimum, double maximum) {
    Guarded([&] { axis->setTickInterval(TickInterval(maximum - minimum, maxSteps)); });
  };
  axis->setTickType(QValueAxis::TicksDynamic);
  axis->setTickAnchor(0);
  placeTicks(axis->min(), axis->max());
  QObject::connect(axis, &QValueAxis::rangeChanged, axis, placeTicks);
}

// Qt lays out the new range's ticks at the old interval before it tells us of
// the change: for a range many times longer that would be thousands of tick
// labels. The interval for the longer of the two ranges is set first.
void SetAxisMax(QValueAxis* axis, double maximum) {
  if (axis->max() == maximum) return;
  const double minimum = axis->min();
  if (maximum - minimum > axis->max() - minimum)
    axis->setTickInterval(
        TickInterval(maximum - minimum, axis->property(MaxTickStepsProperty).toInt()));
  axis->setMax(maximum);
}

QValueAxis* AddAxis(QChart* chart, Qt::Alignment alignment, double minimum, double maximum,
                    int maxSteps = 10) {
  auto* axis = new QValueAxis(chart);
  axis->setRange(minimum, maximum);
  axis->setLabelFormat(QStringLiteral("%g"));
  KeepRoundTicks(axis, maxSteps);
  chart->addAxis(axis, alignment);
  return axis;
}

void AttachSeries(QLineSeries* series, QValueAxis* horizontal, QValueAxis* vertical) {
  series->attachAxis(horizontal);
  series->attachAxis(vertical);
}

// A species colour is stored with red in the lowest byte.
QColor SpeciesColor(std::int32_t color) {
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

}  // namespace

TfrmFitnessMonitor::TfrmFitnessMonitor(TComponent* owner) : TfrmFitnessMonitorBase(owner) {
  setObjectName(QStringLiteral("frmFitnessMonitor"));
  setWindowTitle(QStringLiteral("Vorelle : Fitness Monitor"));
  // The program ends with its main window, whether or not this one is shown.
  setAttribute(Qt::WA_QuitOnClose, false);
  // The run buttons' tooltips say why they are off, also while the main
  // window has the focus.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  // The six pages' tabs and the statistics fit the design width in a compact font.
  QFont compact = font();
  compact.setPointSizeF(8);
  setFont(compact);

  CreateActions();
  CreateMenus();
  CreateToolBar();

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName(QStringLiteral("Splitter1"));
  splitter->setHandleWidth(7);
  splitter->setChildrenCollapsible(false);
  PageControl1 = new QTabWidget(splitter);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  const auto addPage = [this](QWidget* page, const char* name, const char* caption) {
    page->setObjectName(name);
    PageControl1->addTab(page, QString::fromLatin1(caption));
  };
  addPage(CreateCumulativeSuccessPage(), "TabSheet1", "Cumulative successrate");
  TabSheet2 = CreateFitnessSpreadPage();
  addPage(TabSheet2, "TabSheet2", "Fitness spread");
  addPage(CreateReportPage(), "TabSheet3", "Report");
  addPage(CreateHistogramPage(), "TabSheet4", "Histogram");
  addPage(CreateChampViewPage(), "TabSheet5", "ChampView");
  addPage(CreateChampCodePage(), "TabSheet6", "ChampCode");
  PageControl1->setCurrentIndex(0);
  CreateGenerationFitnessChart();
  splitter->addWidget(Chart_GenerationFitness);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  splitter->setSizes({400, 166});
  setCentralWidget(splitter);
  SetOuterSize(*this, QSize(603, 609), false);
  KeepWindowPlace(*this);

  FViewRefreshTimer.setObjectName(QStringLiteral("ViewRefreshTimer"));
  FViewRefreshTimer.setSingleShot(true);
  connect(&FViewRefreshTimer, &QTimer::timeout, this,
          [this] { Guarded([this] { RefreshView(); }); });
}

void TfrmFitnessMonitor::CreateActions() {
  const auto createAction = [this](QAction*& action, const char* name, const char* caption,
                                   void (TfrmFitnessMonitor::*handler)()) {
    action = new QAction(QString::fromLatin1(caption), this);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this,
            [this, handler] { Guarded([&] { (this->*handler)(); }); });
    addAction(action);
  };
  createAction(Action_StartRun, "Action_StartRun", "&Start run",
               &TfrmFitnessMonitor::Action_StartRunExecute);
  createAction(Action_StopRun, "Action_StopRun", "Sto&p run",
               &TfrmFitnessMonitor::Action_StopRunExecute);
  Action_StopRun->setEnabled(false);
  createAction(Action_CreateHistogram, "Action_CreateHistogram", "Create &histogram",
               &TfrmFitnessMonitor::Action_CreateHistogramExecute);
  createAction(Action_SaveReport, "Action_SaveReport", "Save Report &As...",
               &TfrmFitnessMonitor::Action_SaveReportExecute);
  createAction(Action_Close, "Action_Close", "&Close", &TfrmFitnessMonitor::Action_CloseExecute);
  createAction(Action_AboutPellmar, "Action_AboutPellmar", "About Pellmar",
               &TfrmFitnessMonitor::Action_AboutPellmarExecute);
}

void TfrmFitnessMonitor::CreateMenus() {
  menuBar()->setObjectName(QStringLiteral("MainMenu1"));
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("File1"));
  file->addAction(Action_SaveReport);
  file->addSeparator();
  file->addAction(Action_Close);
  QMenu* evolution = menuBar()->addMenu(QStringLiteral("&Evolution"));
  evolution->setObjectName(QStringLiteral("Evolution1"));
  evolution->addAction(Action_StartRun);
  evolution->addAction(Action_StopRun);
  // Says why both are off while the main window drives evolution.
  evolution->setToolTipsVisible(true);
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("Help1"));
  help->addAction(Action_AboutPellmar);
}

void TfrmFitnessMonitor::CreateToolBar() {
  auto* toolBar = addToolBar(QStringLiteral("ToolBar1"));
  toolBar->setObjectName(QStringLiteral("ToolBar1"));
  toolBar->setMovable(false);

  toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  toolBar->addAction(Action_StartRun);
  toolBar->widgetForAction(Action_StartRun)->setObjectName(QStringLiteral("ToolButton1"));
  toolBar->addSeparator();
  toolBar->addAction(Action_StopRun);
  toolBar->widgetForAction(Action_StopRun)->setObjectName(QStringLiteral("ToolButton2"));
}

QWidget* TfrmFitnessMonitor::CreateCumulativeSuccessPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 4);
  Chart_CumSuccess = CreateChartView("Chart_CumSuccess");
  QChart* chart = Chart_CumSuccess->chart();
  FCumulativeSuccessSeries =
      AddLineSeries(chart, QStringLiteral("Cumulative successrate"), QColor(0, 128, 64), 2);
  FCumulativeGenerationAxis = AddAxis(chart, Qt::AlignBottom, 0, 25);
  AttachSeries(FCumulativeSuccessSeries, FCumulativeGenerationAxis,
               AddAxis(chart, Qt::AlignLeft, -5, 105));
  layout->addWidget(Chart_CumSuccess, 1);

  // Each caption is followed by its value, in a grid of three pairs a row so
  // that the page stays narrow; the values keep a width of their own so that
  // changing numbers neither shift the rows nor widen the window.
  auto* statistics = new QGridLayout;
  statistics->setContentsMargins(6, 0, 6, 0);
  statistics->setHorizontalSpacing(4);
  statistics->setColumnStretch(6, 1);
  int cell = 0;
  const auto addStatistic = [page, statistics, &cell](const char* caption, const char* name,
                                                      const char* initial) {
    const int row = cell / 3;
    const int column = 2 * (cell % 3);
    ++cell;
    statistics->addWidget(new QLabel(QString::fromLatin1(caption), page), row, column);
    auto* value = new QLabel(QString::fromLatin1(initial), page);
    value->setObjectName(name);
    QFont bold = value->font();
    bold.setBold(true);
    value->setFont(bold);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("00000000")));
    statistics->addWidget(value, row, column + 1);
    return value;
  };
  Label_Runs = addStatistic("Runs completed", "Label_Runs", "0");
  Label_Hits = addStatistic("| Hits", "Label_Hits", "0");
  // Written as every later percentage is, with the same decimal separator.
  Label_HitPercentage = addStatistic("| Hit%", "Label_HitPercentage", Format("%f%%", 0.0).c_str());
  Label_Generation = addStatistic("| Generation ", "Label_Generation", "0");
  Label_AvgWinGeneration = addStatistic("| Avg. win gen", "Label_AvgWinGeneration", "0");
  Label_AverageEvalsPerWin = addStatistic("| Avg. evals", "Label_AverageEvalsPerWin", "0");
  Label_SpeciesCount = addStatistic("Species", "Label_SpeciesCount", "0");
  Label_MinRelatedness = addStatistic("| MRel", "Label_MinRelatedness", "0");
  Label_PopulationSize = addStatistic("| PopSize", "Label_PopulationSize", "0");
  layout->addLayout(statistics);
  return page;
}

QWidget* TfrmFitnessMonitor::CreateFitnessSpreadPage() {
  Chart_FitnessLine = CreateChartView("Chart_FitnessLine");
  QChart* chart = Chart_FitnessLine->chart();
  FFitnessLineSeries = AddLineSeries(chart, QString(), QColor(Qt::red), 2);
  FFitnessLineSeries->setPointsVisible(false);
  FSpreadIndexAxis = AddAxis(chart, Qt::AlignBottom, 0, 10);
  FSpreadFitnessAxis = AddAxis(chart, Qt::AlignLeft, 0, 100);
  AttachSeries(FFitnessLineSeries, FSpreadIndexAxis, FSpreadFitnessAxis);
  return PageWith(Chart_FitnessLine);
}

QWidget* TfrmFitnessMonitor::CreateReportPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 4, 4);
  Memo_History = CreateMemo(page, "Memo_History");
  Memo_History->setReadOnly(true);
  layout->addWidget(Memo_History, 1);
  auto* button = new QPushButton(Action_CreateHistogram->text(), page);
  button->setObjectName(QStringLiteral("Button4"));
  connect(button, &QPushButton::clicked, Action_CreateHistogram, &QAction::trigger);
  layout->addWidget(button, 0, Qt::AlignRight);
  return page;
}

QWidget* TfrmFitnessMonitor::CreateHistogramPage() {
  Memo_Histogram = CreateMemo(nullptr, "Memo_Histogram");
  return PageWith(Memo_Histogram);
}

QWidget* TfrmFitnessMonitor::CreateChampViewPage() {
  auto* page = new QWidget;
  auto* layout = new QHBoxLayout(page);
  Image_WinnerView = new TGenotypeDrawingView(page, QSize(401, 321));
  Image_WinnerView->setObjectName(QStringLiteral("Image_WinnerView"));
  layout->addWidget(Image_WinnerView, 0, Qt::AlignTop);
  auto* options = new QVBoxLayout;
  const auto addCheckBox = [page, options](const char* name, const char* caption) {
    auto* checkBox = new QCheckBox(QString::fromLatin1(caption), page);
    checkBox->setObjectName(name);
    options->addWidget(checkBox);
    return checkBox;
  };
  CheckBox_ShowNodeNumbers = addCheckBox("CheckBox_ShowNodeNumbers", "Show Node Numbers");
  CheckBox_ShowConnectNumbers = addCheckBox("CheckBox_ShowConnectNumbers", "Show Connect Numbers");
  CheckBox_ShowValues = addCheckBox("CheckBox_ShowValues", "Show Values");
  options->addStretch();
  layout->addLayout(options);
  return page;
}

QWidget* TfrmFitnessMonitor::CreateChampCodePage() {
  Memo_ChampCode = CreateMemo(nullptr, "Memo_ChampCode");
  return PageWith(Memo_ChampCode);
}

void TfrmFitnessMonitor::CreateGenerationFitnessChart() {
  Chart_GenerationFitness = CreateChartView("Chart_GenerationFitness");
  Chart_GenerationFitness->setMinimumHeight(100);
  QChart* chart = Chart_GenerationFitness->chart();
  chart->legend()->show();
  chart->legend()->setAlignment(Qt::AlignRight);
  const QColor navy(0, 0, 128);
  const QColor red(255, 0, 0);
  FBestFitnessSeries = AddLineSeries(chart, QStringLiteral("Best fitness"), navy, 2);
  FAverageFitnessSeries = AddLineSeries(chart, QStringLiteral("Av. Fitness"), navy, 1);
  FSizeOfBestSeries = AddLineSeries(chart, QStringLiteral("Size of best"), red, 2);
  FAverageSizeSeries = AddLineSeries(chart, QStringLiteral("Av. size"), red, 1);
  FGenerationAxis = AddAxis(chart, Qt::AlignBottom, 0, 65, 5);
  // The chart is low and shares its width with the legend: a handful of
  // labels is what fits on its axes.
  FFitnessAxis = AddAxis(chart, Qt::AlignLeft, 0, 100, 4);
  FSizeAxis = AddAxis(chart, Qt::AlignRight, 0, SizeAxisTop(0), 4);
  AttachSeries(FBestFitnessSeries, FGenerationAxis, FFitnessAxis);
  AttachSeries(FAverageFitnessSeries, FGenerationAxis, FFitnessAxis);
  AttachSeries(FSizeOfBestSeries, FGenerationAxis, FSizeAxis);
  AttachSeries(FAverageSizeSeries, FGenerationAxis, FSizeAxis);
}

// ---------------------------------------------------------------------------
// The operations the population calls

void TfrmFitnessMonitor::SetTargetFitness(double value) {
  SetAxisMax(FFitnessAxis, value);
  SetAxisMax(FSpreadFitnessAxis, value);
  MaxFitness = value;
}

void TfrmFitnessMonitor::SetRunning(bool value) {
  // A batch of the population's own says it runs before it tells us; a host
  // that steps the population itself (the main window at every restart) does
  // not, and a batch it never started is nothing to stop or restart.
  SetHostDriven(value && Population && !Population->Running);
  Action_StopRun->setEnabled(value && !FHostDriven);
  Action_StartRun->setEnabled(!value);
  if (value) return;
  Action_CreateHistogramExecute();
  // The batch has ended: show where it stopped now, not at the next refresh.
  RefreshView();
}

void TfrmFitnessMonitor::SetHostDriven(bool hostDriven) {
  const bool wasHostDriven = FHostDriven;
  FHostDriven = hostDriven;
  const QString hint = hostDriven ? QString::fromLatin1(HostDrivesEvolutionHint) : QString();
  for (QAction* action : {Action_StartRun, Action_StopRun}) {
    action->setToolTip(hint);
    action->setStatusTip(hint);
  }
  if (hostDriven || wasHostDriven) ScaleFitnessAxes();
}

// A batch aims at the target, which is the top of its fitness axes. A user
// clicking images reaches a handful of clicks, which would lie flat at the
// foot of that scale: the axes follow the fitness seen instead.
void TfrmFitnessMonitor::ScaleFitnessAxes() {
  const double top = FHostDriven ? RoundAxisTop(FLargestFitness) : MaxFitness;
  for (QValueAxis* axis : {FFitnessAxis, FSpreadFitnessAxis}) SetAxisMax(axis, top);
}

int TfrmFitnessMonitor::ShownGeneration() const {
  // The host's presses are counted from 1, as its grids are numbered: the
  // first generation shown is the first one rated.
  return FHostDriven ? FHostGenerations + 1 : Population->Generation;
}

bool TfrmFitnessMonitor::FirstGenerationOfRun() const {
  return FHostDriven ? FHostGenerations == 0 : Population->Generation == 0;
}

void TfrmFitnessMonitor::ResetStatistics() {
  FReport.ResetStatistics(LocalDateTimeText());
  FHostGenerations = 0;
  ShowHistory();
  Memo_Histogram->clear();
}

void TfrmFitnessMonitor::GenerationEvaluated() {
  NEATAssert(Population != nullptr, "No population has been assigned!", FitnessMonitorUnitName);
  const TNEATPopulation& population = *Population;
  NEATAssert(population.BestIndividual != nullptr, "BestIndividual not assigned!",
             FitnessMonitorUnitName);
  TGenotype& best = *population.BestIndividual;
  // A host that steps the population leaves its generation number alone, so
  // the host's generations are counted here.
  const int generation = ShownGeneration();

  SetLabel(Label_Generation, QString::number(generation));
  SetLabel(Label_SpeciesCount, ToQString(Format("%d (%d)", population.LiveSpeciesCount,
                                                population.SpeciesList.Count())));
  SetLabel(Label_MinRelatedness, ToQString(Format("%2.1f", population.MinSpeciesRelatedness)));
  SetLabel(Label_PopulationSize, QString::number(population.PopulationSize));

  if (const auto line = FReport.AddRunResultLine()) {
    if (*line + 1 == FReport.History.size())
      Memo_History->appendPlainText(ToQString(FReport.History.back()));
    else
      ShowHistory();
  }

  if (FirstGenerationOfRun()) {
    DrawCumulativeSuccess();
    ClearGenerationChart();
    ShowRunStatistics();
  }
  // A host steps the population for as long as the user likes: its axis
  // follows the generations shown, not the length of a batch.
  const double generationTop =
      FHostDriven ? std::max(10.0, RoundAxisTop(generation)) : population.GenerationsToRun;
  SetAxisMax(FGenerationAxis, generationTop);
  AddGenerationPoints(best, generation);
  if (population.PreviousBestFitness != best.Fitness) ShowChampion(&best);
  if (isVisible() && PageControl1->currentWidget() == TabSheet2) UpdateFitnessSpread();
  RequestViewRefresh();

  // Last: everything above shows the runs finished before this generation.
  FReport.CountFinishedRun();
  if (FHostDriven) ++FHostGenerations;
}

void TfrmFitnessMonitor::ShowChampion(TGenotype* genotype) {
  if (!genotype) return;
  // Drawn at once: the jitter draws from the random generator in the order
  // of the generations, and the drawing is of this very genotype.
  // Its repaint waits for the refresh, like everything else the view shows;
  // a partial drawing of a failure is repainted too.
  FPendingView.ChampionDrawn = true;
  Image_WinnerView->DrawGenotype(*genotype, CheckBox_ShowNodeNumbers->isChecked(),
                                 CheckBox_ShowConnectNumbers->isChecked(),
                                 CheckBox_ShowValues->isChecked(), true);
  FPendingView.ChampCode = ToQString(ReplaceAll("\r\n", "\n", genotype->AsText()));
  RequestViewRefresh();
}

// ---------------------------------------------------------------------------
// Charts and labels

void TfrmFitnessMonitor::SetLabel(QLabel* label, const QString& text) {
  FPendingView.Labels.insert(label, text);
}

void TfrmFitnessMonitor::ShowRunStatistics() {
  SetLabel(Label_HitPercentage, ToQString(FReport.HitPercentageText()));
  SetLabel(Label_Runs, QString::number(RunsDone));
  SetLabel(Label_Hits, QString::number(RunsWon));
  if (const auto average = FReport.AverageWinGenerationText())
    SetLabel(Label_AvgWinGeneration, ToQString(*average));
  if (const auto evaluations = FReport.AverageEvalsPerWinText())
    SetLabel(Label_AverageEvalsPerWin, ToQString(*evaluations));
}

void TfrmFitnessMonitor::DrawCumulativeSuccess() {
  SetAxisMax(FCumulativeGenerationAxis, Population->GenerationsToRun);
  QList<QPointF> points;
  for (const TChartPoint& point : FReport.CumulativeSuccess()) points.append({point.X, point.Y});
  FPendingView.CumulativeSuccess = points;
}

// The spread is of the genotypes of this very generation, which change with
// the next one: their points are taken now and shown at the next refresh.
void TfrmFitnessMonitor::UpdateFitnessSpread() {
  QList<QPointF> points;
  QHash<int, QHash<QXYSeries::PointConfiguration, QVariant>> colors;
  int index = 0;
  for (const TGenotype* genotype : *Population->Genotypes) {
    points.append({static_cast<double>(index), genotype->Fitness});
    if (genotype->SpeciesHint)
      colors.insert(index, {{QXYSeries::PointConfiguration::Color,
                             SpeciesColor(genotype->SpeciesHint->Color)},
                            {QXYSeries::PointConfiguration::Visibility, true},
                            {QXYSeries::PointConfiguration::Size, 6.0}});
    ++index;
  }
  FPendingView.FitnessSpread = std::move(points);
  FPendingView.FitnessSpreadColors = std::move(colors);
}

void TfrmFitnessMonitor::AddGenerationPoints(const TGenotype& best, double generation) {
  const TNEATPopulation& population = *Population;
  const double sizeOfBest = best.GetSize();
  const double averageSize = population.AverageSize();
  const double averageFitness = population.AverageFitness();
  FPendingView.BestFitness.append({generation, best.Fitness});
  FPendingView.AverageFitness.append({generation, averageFitness});
  FPendingView.SizeOfBest.append({generation, sizeOfBest});
  FPendingView.AverageSize.append({generation, averageSize});
  FLargestSize = std::max({FLargestSize, sizeOfBest, averageSize});
  FLargestFitness = std::max({FLargestFitness, best.Fitness, averageFitness});
}

void TfrmFitnessMonitor::ClearGenerationChart() {
  FPendingView.ClearGenerationChart = true;
  FPendingView.BestFitness.clear();
  FPendingView.AverageFitness.clear();
  FPendingView.SizeOfBest.clear();
  FPendingView.AverageSize.clear();
  FLargestSize = 0;
  FLargestFitness = 0;
}

void TfrmFitnessMonitor::RequestViewRefresh() {
  if (!FSinceViewRefresh.isValid() || FSinceViewRefresh.elapsed() >= ViewRefreshMilliseconds)
    RefreshView();
  else if (!FViewRefreshTimer.isActive())
    FViewRefreshTimer.start(ViewRefreshMilliseconds -
                            static_cast<int>(FSinceViewRefresh.elapsed()));
}

void TfrmFitnessMonitor::RefreshView() {
  FViewRefreshTimer.stop();
  FSinceViewRefresh.restart();
  TPendingView pending = std::move(FPendingView);
  FPendingView = {};
  for (auto label = pending.Labels.cbegin(); label != pending.Labels.cend(); ++label)
    if (label.key()->text() != label.value()) label.key()->setText(label.value());
  if (pending.ChampCode) Memo_ChampCode->setPlainText(*pending.ChampCode);
  if (pending.ChampionDrawn) Image_WinnerView->update();
  if (pending.CumulativeSuccess) FCumulativeSuccessSeries->replace(*pending.CumulativeSuccess);
  if (pending.FitnessSpread) {
    const auto lastIndex = static_cast<double>(pending.FitnessSpread->size() - 1);
    FSpreadIndexAxis->setRange(0, std::max(1.0, lastIndex));
    FFitnessLineSeries->replace(*pending.FitnessSpread);
    FFitnessLineSeries->setPointsConfiguration(pending.FitnessSpreadColors);
  }
  if (pending.ClearGenerationChart) {
    FBestFitnessSeries->clear();
    FAverageFitnessSeries->clear();
    FSizeOfBestSeries->clear();
    FAverageSizeSeries->clear();
  }
  if (pending.BestFitness.isEmpty()) return;
  const double sizeTop = SizeAxisTop(FLargestSize);
  SetAxisMax(FSizeAxis, sizeTop);
  if (FHostDriven) ScaleFitnessAxes();
  FBestFitnessSeries->append(pending.BestFitness);
  FAverageFitnessSeries->append(pending.AverageFitness);
  FSizeOfBestSeries->append(pending.SizeOfBest);
  FAverageSizeSeries->append(pending.AverageSize);
}

void TfrmFitnessMonitor::ShowHistory() {
  Memo_History->setPlainText(JoinLines(FReport.History));
}

// ---------------------------------------------------------------------------
// Actions

// Both refuse while a host steps the population: a batch would replace the
// genotypes its window shows.
void TfrmFitnessMonitor::Action_StartRunExecute() {
  if (Population && !FHostDriven) Population->StartRun(-1, true);
}

void TfrmFitnessMonitor::Action_StopRunExecute() {
  if (Population && !FHostDriven) Population->StopRun();
}

void TfrmFitnessMonitor::Action_CreateHistogramExecute() {
  FReport.CreateHistogram();
  Memo_Histogram->setPlainText(JoinLines(FReport.Histogram));
  ShowHistory();
}

void TfrmFitnessMonitor::Action_SaveReportExecute() {
  const QString fileName =
      ExecuteSaveFileDialog(this, {"SaveReportDialog", {"Text file (*.txt)"}, "*.txt", "txt"});
  if (!fileName.isEmpty()) Action_SaveReportAccept(fileName);
}

void TfrmFitnessMonitor::Action_SaveReportAccept(const QString& fileName) {
  SaveReport(FReport.History, fileName.toStdString());
}

void TfrmFitnessMonitor::Action_CloseExecute() {
  hide();
  WriteSetting(*this, ShownSetting, false);
}

void TfrmFitnessMonitor::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (event->spontaneous()) return;
  // What arrived while the window was hidden is shown at once.
  Guarded([this] { RefreshView(); });
  // Shown again at the next start; the main window places it beside itself
  // then, below it where the screen has no room.
  WriteSetting(*this, ShownSetting, true);
}

void TfrmFitnessMonitor::closeEvent(QCloseEvent* event) {
  // The user's close; the program's end leaves the setting as it was.
  if (!NEATPlatform().Terminating()) WriteSetting(*this, ShownSetting, false);
  QMainWindow::closeEvent(event);
}

void TfrmFitnessMonitor::Action_AboutPellmarExecute() {
  QMessageBox::information(this, QApplication::applicationDisplayName(),
                           QStringLiteral("Aboutbox goes here!"));
}
