#pragma once
// The directions and maps window: a borderless 576 x 496 window framing a web
// view of the local page "maps\index.htm", with close, and when their pictures
// are installed, index and print picture buttons.
#include <QWidget>
#include <memory>
#include <string>

#include "platform/Pictures.h"
#include "windows/PictureButton.h"

class QEventLoop;
class QPrinter;
class QWebEngineView;

namespace qor::companion {
class Sound;
}
namespace qor::database {
class QORDatabase;
}

namespace qor::windows {

class WindowDrag;

class frmDirections : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 576;
    static constexpr int kHeight = 496;

    frmDirections();
    ~frmDirections() override;

    // Loads the pictures (failing with the loader's error before anything is
    // shown), opens the index page and returns once the window is closed.
    void start(database::QORDatabase& pdb, const std::string& pApppath);

    QWebEngineView& wb() const { return *wb_; }
    PictureButton& Image_index() const { return *index_; }
    PictureButton& Image_print() const { return *print_; }
    PictureButton& Image_close() const { return *close_; }
    const ImageList& ilButtons() const { return images_; }
    const WindowDrag& drag() const { return *drag_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void load();
    platform::PicturePtr loadPicture(const std::string& relative) const;
    // Adds "<key>_up" and "<key>_down" and shows the up picture, only when the up file exists.
    bool loadOptionalButton(PictureButton& button, const std::string& key, const std::string& upFile,
                            const std::string& downFile);
    void showIndexPage();
    void indexClicked();
    void printClicked();
    void closeClicked();

    std::string sAppPath_;
    database::QORDatabase* db_ = nullptr;  // kept as given; the window makes no use of it
    bool loaded_ = false;

    ImageList images_;
    platform::PicturePtr background_;
    QWebEngineView* wb_;
    PictureButton* index_;
    PictureButton* print_;
    PictureButton* close_;
    WindowDrag* drag_;
    std::unique_ptr<companion::Sound> sound1_;
    std::unique_ptr<QPrinter> printer_;  // alive until the page has been printed
    QEventLoop* modal_ = nullptr;
};

}  // namespace qor::windows
