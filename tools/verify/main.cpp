#include "recording/RecordingVerifier.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velms-verify"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Checks the recordings of a data directory against their signed manifests and names each file that is\n"
        "missing, altered, truncated or in no manifest, and each broken link of the manifest chain.\n"
        "One finding per line: kind, name (relative to the data directory), detail, separated by tabs.\n"
        "Exit codes: 0 nothing found; 1 files missing, altered, truncated or unlisted; 2 the chain broken\n"
        "(bad signature, broken link, unreadable manifest); 3 both; 4 nothing could be checked\n"
        "(no data directory or public key); 64 wrong usage."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("data-dir"), QStringLiteral("The data directory."));
    const QCommandLineOption key({ QStringLiteral("p"), QStringLiteral("public-key") },
                                 QStringLiteral("The site's public key (default: <data-dir>/velms.pub)."),
                                 QStringLiteral("file"));
    const QCommandLineOption quiet({ QStringLiteral("q"), QStringLiteral("quiet") },
                                   QStringLiteral("Print the findings only, no summary."));
    parser.addOption(key);
    parser.addOption(quiet);
    if (!parser.parse(app.arguments()) || parser.positionalArguments().size() != 1) {
        QTextStream(stderr) << (parser.errorText().isEmpty() ? QStringLiteral("one data directory expected")
                                                             : parser.errorText())
                            << "\n"
                            << parser.helpText();
        return 64;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);

    const RecordingVerifier::Report report
        = RecordingVerifier::verify(parser.positionalArguments().constFirst(), parser.value(key));
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!report.error.isEmpty()) {
        err << "velms-verify: " << report.error << "\n";
        return report.exitCode();
    }
    for (const RecordingVerifier::Finding &f : report.findings)
        out << RecordingVerifier::kindText(f.kind) << '\t' << f.name << '\t' << f.detail << '\n';
    if (!parser.isSet(quiet))
        err << report.manifests << " manifests, " << report.filesChecked << " listed files checked, "
            << report.findings.size() << " findings\n";
    return report.exitCode();
}
