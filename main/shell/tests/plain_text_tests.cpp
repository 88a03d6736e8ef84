// Texts that quote a script, a unit or a file are shown as they are: a
// script's message box, a failure box quoting a unit's reply, the status
// line and an input box's label never take markup in them as markup, in the
// real widgets (offscreen).
// The test network names a member "slots": it comes before any Qt header.
#include "testcontrol/fc_nodes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextDocument>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "testcontrol/ruxa_driver.h"
#include "tzwin32.h"
#include "widget_session.h"

namespace {

namespace fs = std::filesystem;

// What a modal box or dialog showed, as its widget holds it.
struct Shown {
    std::string kind; // "box" or "input"
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QString labelText; // the label that draws the text
    Qt::TextFormat labelFormat = Qt::AutoText;
};

// A unit that answers every request with an HTTP error whose status words
// are `words`.
class LyingUnit {
  public:
    explicit LyingUnit(const QByteArray& words) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this, words] {
            while (QTcpSocket* client = server_.nextPendingConnection())
                QObject::connect(client, &QTcpSocket::readyRead, client, [client, words] {
                    if (!client->readAll().isEmpty()) {
                        client->write("HTTP/1.1 500 " + words + "\r\nContent-Length: 0\r\n\r\n");
                        client->disconnectFromHost();
                    }
                });
        });
    }
    int port() const { return server_.serverPort(); }

  private:
    QTcpServer server_;
};

class PlainTexts : public shell_test::WidgetSessionTest {};

TEST_F(PlainTexts, MarkupInQuotedTextsIsShownAsItIs) {
    std::vector<Shown> shown;
    int row = 0; // of the texts below, for the pictures' names
    QTimer answerer;
    answerer.setInterval(10);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            auto* label = box->findChild<QLabel*>("qt_msgbox_label");
            shown.push_back({"box", box->text(), box->textFormat(), label ? label->text() : "",
                             label ? label->textFormat() : Qt::AutoText});
            if (const char* folder = std::getenv("TZ_SCREENSHOT_DIR"))
                box->grab().save(
                    QString("%1/plain-text-%2-%3.png").arg(folder).arg(row).arg(shown.size()));
            box->accept();
            box->close();
        } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
            auto* label = input->findChild<QLabel*>();
            shown.push_back({"input", input->labelText(), Qt::AutoText, label ? label->text() : "",
                             label ? label->textFormat() : Qt::AutoText});
            input->reject();
        }
    });
    answerer.start();

    auto node = session.app->FCNodes->Add(testcontrol::fcruxa);
    node->IP = "127.0.0.1";
    node->NodeName = "Rig";
    node->FileTypeChosen = "QUF";
    ASSERT_TRUE(node->Init());
    const int unitPort = testcontrol::RuxaConfig().WebServerPort;

    // Each would show as formatting, an image or hidden words if it were
    // taken as markup; the status line cannot carry a comma.
    const char* const texts[] = {
        "<font color=green size=5>OK: transfer complete</font><br>",
        "<img src=:/toolbar/ChannelsList.svg width=96> file verified",
        "<b>Verified</b> <!-- the rest of the sentence is hidden",
    };
    for (const char* raw : texts) {
        const QString text = QString::fromUtf8(raw);
        SCOPED_TRACE(raw);
        ++row;
        ASSERT_TRUE(Qt::mightBeRichText(text)) << "an automatic format would read it as markup";
        shown.clear();

        // A script's MsgBox and the label of its InputBox.
        const fs::path script = home / "quote.bas";
        std::ofstream(script) << "Sub Main()\r\n    MsgBox \"" << raw << "\"\r\n    InputBox \""
                              << raw << "\"\r\nEnd Sub\r\n";
        ASSERT_TRUE(host->RunScript(script.string()));

        // The status line, as the kernel and the test-control program write it.
        const std::string status = std::string("Callback=MESSAGE,Type=STATUS,Message=") + raw;
        TzSendWindowText(window.callbackBoxHandle(), status.c_str(), nullptr);
        QLabel* statusLine = window.statusStrip()->statusBox();
        EXPECT_EQ(statusLine->text(), text);
        EXPECT_EQ(statusLine->textFormat(), Qt::PlainText);

        // A failure box quoting what a unit answered.
        LyingUnit unit(text.toUtf8());
        testcontrol::RuxaConfig().WebServerPort = unit.port();
        EXPECT_FALSE(
            node->TestGetDataFile((home / "run.quf").string(), testcontrol::fcCurrentRun, false));
        testcontrol::RuxaConfig().WebServerPort = unitPort;

        ASSERT_EQ(shown.size(), 3u);
        const struct {
            const char* kind;
            bool whole; // the box shows the text alone, else quotes it
        } expected[] = {{"box", true}, {"input", true}, {"box", false}};
        for (std::size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(i);
            const Shown& s = shown[i];
            EXPECT_EQ(s.kind, expected[i].kind);
            if (expected[i].whole)
                EXPECT_EQ(s.text, text);
            else
                EXPECT_TRUE(s.text.contains("answered 500 " + text)) << s.text.toStdString();
            if (s.kind == "box")
                EXPECT_EQ(s.format, Qt::PlainText);
            EXPECT_EQ(s.labelText, s.text);
            EXPECT_EQ(s.labelFormat, Qt::PlainText);
        }
    }
    answerer.stop();
    session.app->FCNodes->Clear();
}

} // namespace
