#pragma once
// Times two ways of doing one thing alternately, so that the machine's drift hits both
// alike, and describes the figures as every benchmark here prints them.
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

// Smoke mode (QV_BENCH_SMOKE=1, as CI runs every benchmark): one round on small data, which
// shows that the benchmark still starts the program and measures; its figures mean nothing.
inline bool SmokeRun() {
    return qEnvironmentVariableIntValue("QV_BENCH_SMOKE") > 0;
}
// The rounds to make: one in smoke mode.
inline int Rounds(int wanted) {
    return SmokeRun() ? 1 : wanted;
}
// Measurements that failed (a run that did not end well, a caption that never came); the
// benchmark's exit code tells of them, so that a benchmark that no longer runs is noticed.
inline int& FailedMeasurements() {
    static int failed = 0;
    return failed;
}
inline int BenchExit() {
    if (FailedMeasurements()) std::fprintf(stderr, "%d measurements failed\n", FailedMeasurements());
    return FailedMeasurements() ? 1 : 0;
}

struct Timings {
    std::vector<double> Ms; // sorted
    static Timings Of(std::vector<double> ms) {
        std::sort(ms.begin(), ms.end());
        return Timings{std::move(ms)};
    }
    double Median() const { return Ms[Ms.size() / 2]; }
    // "median  12.3 ms (min 10.1, max 15.0)"
    QByteArray Text() const {
        return QByteArray("median ") + QByteArray::number(Median(), 'f', 1).rightJustified(6) + " ms (min " +
               QByteArray::number(Ms.front(), 'f', 1) + ", max " + QByteArray::number(Ms.back(), 'f', 1) +
               ")";
    }
};

// One unmeasured run of each (page cache, font cache), then `runs` of each, alternating.
inline std::pair<Timings, Timings> TimeAlternately(int runs, const std::function<double()>& a,
                                                   const std::function<double()>& b) {
    a();
    b();
    std::vector<double> first, second;
    for (int i = 0; i < runs; ++i) {
        first.push_back(a());
        second.push_back(b());
    }
    return {Timings::Of(std::move(first)), Timings::Of(std::move(second))};
}

// A folder below `dir` for the children's XDG_RUNTIME_DIR, private as Qt wants it.
inline QString PrivateRuntimeDir(const QString& dir) {
    const QString runtime = dir + QStringLiteral("/run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return runtime;
}

// A program started in the given environment, its output passed on, and a clock started
// with it.
struct TimedStart {
    QProcess Process;
    QElapsedTimer Clock;
    TimedStart(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
        Process.setProcessEnvironment(env);
        Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Clock.start();
        Process.start(program, args);
    }
    double Ms() const { return double(Clock.nsecsElapsed()) / 1e6; }
};

// Runs a program to its end; the milliseconds from its start. An exit status other than 0 is
// reported, as such a run timed something else.
inline double TimeProcess(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    TimedStart run(program, args, env);
    run.Process.waitForFinished(60000);
    const double ms = run.Ms();
    if (run.Process.exitStatus() != QProcess::NormalExit || run.Process.exitCode() != 0) {
        ++FailedMeasurements();
        std::fprintf(stderr, "%s %s ended with %d\n", qPrintable(program), qPrintable(args.join(u' ')),
                     run.Process.exitCode());
    }
    return ms;
}
