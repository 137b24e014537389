#pragma once

#include "ControlArea.h"

#include <QList>
#include <QString>

#include <mutex>

namespace sim {

// The control manager's numbered script tests: their names, as the test
// list answers them, and the result text each gives when run. Test n (from 1)
// is the n-th of the list; number 0 turns the test mode off and answers
// nothing. A file test writes its menu definition under the device root and
// answers "file=" with the definition's device path. Running a test puts
// the unit in the FPGA test mode (test 0 leaves it), pushed as a write.
class ScriptTestsSim : public RoutedArea<ScriptTestsSim>
{
public:
    enum class Kind { Error, Inline, File };
    struct Test {
        QString name;
        Kind kind = Kind::Inline;
        // Error: the message; inline: the sliders; file: the definition.
        QString text;
        // File: the device path the definition is written to.
        QString path;
    };

    explicit ScriptTestsSim(ControlContext &context);

    static std::span<const Route> routes();

    void setTests(const QList<Test> &tests);
    QList<Test> tests() const;
    // The names joined by commas.
    QString names() const;
    // The result text of test number (an unknown number answers an error).
    QString run(int number) const;

    // The tests a unit starts with: 1 inline sliders, 2 an error, 3 a panel
    // from a definition file.
    static QList<Test> defaultTests();

private:
    std::optional<Ctl_Msg> answerTestList(const Ctl_Msg &request);
    std::optional<Ctl_Msg> runTest(const Ctl_Msg &request);

    ControlContext &m_context;
    mutable std::mutex m_mutex;
    QList<Test> m_tests;
};

} // namespace sim
