// "Print document" of a document editor as the user runs it: the print
// screen, its preview and the preview's PDF button; the PDF's text read
// back with pdftotext.
#pragma once

#include "../Report/ReportEndToEndSupport.h"

#include "Clinical/KalmoraDocumentModule.h"
#include "Kit/KalmoraReportOptionDialog.h"
#include "Modules/OrbelCustomModule.h"
#include "ReportPreview.h"
#include "Modules/Clinical/Report.UI.Document.h"
#include "Seams.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace DocumentPrintToPdf {

// The visible button of a window that shows AText.
inline QAbstractButton *Button(QWidget *AWindow, const QString &AText)
{
    for (QAbstractButton *b : AWindow->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->text().remove(u'&') == AText)
            return b;
    return nullptr;
}

// Prints AForm's document into ADir and answers the PDF's text, its blanks
// run together.
inline QString PrintToPdf(TKModuleManager &AManager, TKalmoraDocumentModuleForm *AForm, const QTemporaryDir &ADir)
{
    const QString file = QDir(ADir.path()).filePath(QStringLiteral("document.pdf"));
    QFile::remove(file);
    const TSeamOverride chooser(KalmoraReportSeams::ExportFileChooser,
                                std::function([file](int, QString &AFile, bool &AOpen, bool &) {
                                    AFile = file;
                                    AOpen = false;
                                    return true;
                                }));
    AForm->actPrint->Update();
    EXPECT_TRUE(AForm->actPrint->isEnabled());
    AForm->actPrint->Execute();
    TKCustomModule *module = AManager.ActiveModule();
    auto *screen = module ? qobject_cast<TKalmoraDocumentReportModuleForm *>(module->Form()) : nullptr;
    EXPECT_TRUE(screen) << "Print document opens the print screen";
    if (!screen)
        return {};
    screen->show();
    QAbstractButton *preview = Button(screen, QStringLiteral("Preview"));
    EXPECT_TRUE(preview);
    if (preview)
        QTest::mouseClick(preview, Qt::LeftButton);
    if (QPointer<TKReportPreview> pages = screen->MainReport()->PreviewForm()) {
        QAbstractButton *pdf = Button(pages, QStringLiteral("PDF"));
        EXPECT_TRUE(pdf);
        if (pdf)
            QTest::mouseClick(pdf, Qt::LeftButton);
        QApplication::setActiveWindow(pages);
        QTest::keyClick(pages, Qt::Key_Escape);
        QApplication::processEvents();
    } else {
        ADD_FAILURE() << "the preview shows the pages";
    }
    module->Close();
    return ReportPdfText(file).simplified();
}

} // namespace DocumentPrintToPdf
