/*
 * Shows an editable program script with two highlighted rows, the executing line and an error
 * line, plus the file name, an error text and the load, start, pause and stop buttons.
 * highlightLine and showError only store a line number limited to the document. updateSelections
 * then rebuilds both highlights from the stored numbers, so setting one never erases the other.
 * The buttons only emit requests; the owner sets the paused and enabled state back from the robot.
 */
#include "program_panel.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace pendant
{
namespace
{

// Background colours of the executing line and of the error line.
const QColor kCurrentLine(0xc8, 0xe6, 0xff);
const QColor kErrorLine(0xff, 0xc8, 0xc8);

QPushButton *button(const QString &text, const char *object_name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(object_name);
    return b;
}

QTextEdit::ExtraSelection lineSelection(QPlainTextEdit *editor, int line, const QColor &colour)
{
    QTextEdit::ExtraSelection selection;
    selection.format.setBackground(colour);
    selection.format.setProperty(QTextFormat::FullWidthSelection, true);
    selection.cursor = QTextCursor(editor->document()->findBlockByNumber(line - 1));
    return selection;
}

}  // namespace

ProgramPanel::ProgramPanel(QWidget *parent)
    : QWidget(parent),
      editor(new QPlainTextEdit(this)),
      file_label(new QLabel(tr("no program loaded"), this)),
      error_label(new QLabel(this)),
      load(button(tr("Load..."), "loadProgramButton", this)),
      start(button(tr("Start"), "startProgramButton", this)),
      pause(button(tr("Pause"), "pauseProgramButton", this)),
      stop(button(tr("Stop"), "stopProgramButton", this))
{
    editor->setObjectName("programEditor");
    editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    error_label->setObjectName("programError");
    error_label->setStyleSheet("QLabel { color: #b02020; }");
    error_label->setWordWrap(true);

    auto *buttons = new QHBoxLayout;
    for (auto *b : {load, start, pause, stop}) {
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(file_label);
    layout->addWidget(editor, 1);
    layout->addWidget(error_label);
    layout->addLayout(buttons);

    connect(load, &QPushButton::clicked, this, &ProgramPanel::chooseFile);
    connect(start, &QPushButton::clicked, this, &ProgramPanel::startRequested);
    // One button does both jobs: while paused it asks to resume, otherwise to pause. The flag
    // changes only through setPaused, not on the click.
    connect(pause, &QPushButton::clicked, this,
            [this] { paused ? emit resumeRequested() : emit pauseRequested(); });
    connect(stop, &QPushButton::clicked, this, &ProgramPanel::stopRequested);
    // Any edit clears the error, since its line may no longer match the text.
    connect(editor, &QPlainTextEdit::textChanged, this, &ProgramPanel::clearError);
}

bool ProgramPanel::loadFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened is reported as an error without a line; the editor keeps its
    // previous script.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        showError(0, tr("cannot read %1: %2").arg(path, file.errorString()));
        return false;
    }
    // The file is read as UTF-8, and setScript clears both the highlight and the error.
    setScript(QString::fromUtf8(file.readAll()));
    file_label->setText(QFileInfo(path).fileName());
    return true;
}

QString ProgramPanel::script() const
{
    return editor->toPlainText();
}

void ProgramPanel::setScript(const QString &text)
{
    editor->setPlainText(text);
    highlightLine(0);
    clearError();
}

void ProgramPanel::highlightLine(int line)
{
    current_line = line > 0 && line <= editor->blockCount() ? line : 0;
    if (current_line > 0) {
        // Moves the caret to the line and scrolls it into view.
        editor->setTextCursor(QTextCursor(editor->document()->findBlockByNumber(current_line - 1)));
        editor->ensureCursorVisible();
    }
    updateSelections();
}

void ProgramPanel::showError(int line, const QString &text)
{
    error_line = line > 0 && line <= editor->blockCount() ? line : 0;
    error_label->setText(line > 0 ? tr("line %1: %2").arg(line).arg(text) : text);
    updateSelections();
}

void ProgramPanel::clearError()
{
    error_line = 0;
    error_label->clear();
    updateSelections();
}

void ProgramPanel::setPaused(bool now_paused)
{
    paused = now_paused;
    pause->setText(now_paused ? tr("Resume") : tr("Pause"));
}

void ProgramPanel::setControlsEnabled(bool enabled)
{
    // Load is left out, so a file can be loaded while the robot cannot take a program.
    for (auto *b : {start, pause, stop}) {
        b->setEnabled(enabled);
    }
}

void ProgramPanel::chooseFile()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Load program"), QString(),
                                                      tr("Programs (*.lua *.txt);;All files (*)"));
    // A cancelled dialog returns an empty path and leaves the editor unchanged.
    if (!path.isEmpty()) {
        loadFile(path);
    }
}

void ProgramPanel::updateSelections()
{
    QList<QTextEdit::ExtraSelection> selections;
    if (current_line > 0) {
        selections.append(lineSelection(editor, current_line, kCurrentLine));
    }
    if (error_line > 0) {
        selections.append(lineSelection(editor, error_line, kErrorLine));
    }
    editor->setExtraSelections(selections);
}

}  // namespace pendant
