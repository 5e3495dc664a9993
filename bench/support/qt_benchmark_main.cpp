// The main of the benchmark programs that run RobotProxy: the proxy lives inside a QCoreApplication
// and translates its catalogue through it, as in an operator application.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "robot_proxy/error_code.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ErrorCode::buildTransMap();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return EXIT_FAILURE;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
