// The fitness monitor window: charts of the current run, statistics and a
// report over a batch of runs, and the current champion's network.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointF>
#include <QTimer>
#include <QVariant>
#include <QXYSeries>
#include <optional>

#include "uFitnessReport.h"
#include "uNeatClasses.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineSeries;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QValueAxis;
class QChart;
class QChartView;
class QWidget;
class TGenotypeDrawingView;

// Created by the platform for a population, which owns it through the
// component model and destroys it; Qt never deletes it ("&Close" and the
// title bar only hide it).
class TfrmFitnessMonitor : public QMainWindow, public TfrmFitnessMonitorBase {
  Q_OBJECT

 public:
  explicit TfrmFitnessMonitor(TComponent* owner);

  void SetTargetFitness(double value) override;
  void SetRunning(bool value) override;
  void ResetStatistics() override;
  void GenerationEvaluated() override;
  void ShowChampion(TGenotype* genotype) override;

  const TFitnessReport& Report() const { return FReport; }

  // The setting that says whether the window was shown when the program
  // last ended (true unless the user closed it).
  static constexpr const char* ShownSetting = "Shown";

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // What the next refresh of the view shows: a fast batch evaluates many
  // generations between two refreshes, and redrawing labels and charts for
  // each would cost more than the evaluation itself.
  struct TPendingView {
    QHash<QLabel*, QString> Labels;
    std::optional<QString> ChampCode;
    bool ChampionDrawn = false;
    std::optional<QList<QPointF>> CumulativeSuccess;
    std::optional<QList<QPointF>> FitnessSpread;
    QHash<int, QHash<QXYSeries::PointConfiguration, QVariant>> FitnessSpreadColors;
    bool ClearGenerationChart = false;
    QList<QPointF> BestFitness, AverageFitness, SizeOfBest, AverageSize;
  };

  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  QWidget* CreateCumulativeSuccessPage();
  QWidget* CreateFitnessSpreadPage();
  QWidget* CreateReportPage();
  QWidget* CreateHistogramPage();
  QWidget* CreateChampViewPage();
  QWidget* CreateChampCodePage();
  void CreateGenerationFitnessChart();

  void Action_StartRunExecute();
  void Action_StopRunExecute();
  void Action_CreateHistogramExecute();
  void Action_SaveReportExecute();
  void Action_SaveReportAccept(const QString& fileName);
  void Action_CloseExecute();
  void Action_AboutPellmarExecute();

  void SetLabel(QLabel* label, const QString& text);
  void ShowRunStatistics();
  void DrawCumulativeSuccess();
  void UpdateFitnessSpread();
  void AddGenerationPoints(const TGenotype& best, double generation);
  void SetHostDriven(bool hostDriven);
  void ScaleFitnessAxes();
  int ShownGeneration() const;
  // The generation evaluated is the first since the statistics were reset.
  bool FirstGenerationOfRun() const;
  void ClearGenerationChart();
  void RequestViewRefresh();
  void RefreshView();
  void ShowHistory();

  TFitnessReport FReport{*this};

  QAction* Action_StartRun = nullptr;
  QAction* Action_StopRun = nullptr;
  QAction* Action_CreateHistogram = nullptr;
  QAction* Action_SaveReport = nullptr;
  QAction* Action_Close = nullptr;
  QAction* Action_AboutPellmar = nullptr;

  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet2 = nullptr;
  QChartView* Chart_CumSuccess = nullptr;
  QChartView* Chart_FitnessLine = nullptr;
  QChartView* Chart_GenerationFitness = nullptr;
  QPlainTextEdit* Memo_History = nullptr;
  QPlainTextEdit* Memo_Histogram = nullptr;
  QPlainTextEdit* Memo_ChampCode = nullptr;
  TGenotypeDrawingView* Image_WinnerView = nullptr;
  QCheckBox* CheckBox_ShowNodeNumbers = nullptr;
  QCheckBox* CheckBox_ShowConnectNumbers = nullptr;
  QCheckBox* CheckBox_ShowValues = nullptr;

  QLabel* Label_Runs = nullptr;
  QLabel* Label_Hits = nullptr;
  QLabel* Label_HitPercentage = nullptr;
  QLabel* Label_Generation = nullptr;
  QLabel* Label_AvgWinGeneration = nullptr;
  QLabel* Label_AverageEvalsPerWin = nullptr;
  QLabel* Label_SpeciesCount = nullptr;
  QLabel* Label_MinRelatedness = nullptr;
  QLabel* Label_PopulationSize = nullptr;

  // The series references, in the charts' order.
  QLineSeries* FCumulativeSuccessSeries = nullptr;
  QLineSeries* FFitnessLineSeries = nullptr;
  QLineSeries* FBestFitnessSeries = nullptr;
  QLineSeries* FAverageFitnessSeries = nullptr;
  QLineSeries* FSizeOfBestSeries = nullptr;
  QLineSeries* FAverageSizeSeries = nullptr;
  QValueAxis* FGenerationAxis = nullptr;
  QValueAxis* FFitnessAxis = nullptr;
  QValueAxis* FSizeAxis = nullptr;
  QValueAxis* FCumulativeGenerationAxis = nullptr;
  QValueAxis* FSpreadFitnessAxis = nullptr;
  QValueAxis* FSpreadIndexAxis = nullptr;

  TPendingView FPendingView;
  double FLargestSize = 0;
  double FLargestFitness = 0;
  // Whether a host steps the population itself (the main window) rather than
  // the population running a batch; then FHostGenerations counts its steps
  // since the last restart.
  bool FHostDriven = false;
  int FHostGenerations = 0;
  QElapsedTimer FSinceViewRefresh;
  // A child of the window, so that its tests can wait for what it shows.
  QTimer FViewRefreshTimer{this};
};
