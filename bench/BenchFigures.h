// Benchmark figures for a closing ratio line: the console report, with each benchmark's time kept
// by name, and the run of a program that draws with Qt.
#pragma once

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace pimoli::bench {

// Times per iteration in the runs' unit, keyed "function" or "function/args". With repetitions
// only the median counts: the machine may be shared, and the median is what a ratio compares.
class TFigureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        for (const Run& r : Runs) {
            const bool aggregate = r.run_type == Run::RT_Aggregate;
            if (aggregate && r.aggregate_name != "median") continue;
            if (!aggregate && r.repetitions > 1) continue;
            const std::string args = r.run_name.args;
            Millis[r.run_name.function_name + (args.empty() ? "" : "/" + args)] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(Runs);
    }
    // 0 for a benchmark that did not run.
    double Of(const std::string& Name) const
    {
        const auto it = Millis.find(Name);
        return it == Millis.end() ? 0 : it->second;
    }
    std::map<std::string, double> Millis;
};

// Runs the benchmarks into Reporter under a Qt application on the offscreen platform (unless
// another is set); false on unknown arguments.
inline bool RunQtBenchmarks(int& argc, char** argv, TFigureReporter& Reporter)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    return true;
}

} // namespace pimoli::bench
