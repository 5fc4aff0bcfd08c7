#pragma once
// The library's styled message box: a borderless 394 x 171 window with a
// background picture, the message in white bold text, an OK picture button
// and, for a choice, a Cancel one. It answers to the mouse only.
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Pictures.h"
#include "windows/PictureButton.h"

class QEventLoop;
class QLabel;

namespace qor::companion {
class Sound;
}

namespace qor::windows {

class WindowDrag;

class frmMsgBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 394;
    static constexpr int kHeight = 171;

    frmMsgBox();
    ~frmMsgBox() override;

    // Played on OK and on Cancel; an empty name means no sound at all.
    std::string sOKSound;
    std::string sCancelSound;

    // Loads the pictures (failing with the loader's error before anything is
    // shown), shows the box modally and returns once it is hidden: true exactly
    // when OK was clicked. A non-zero pChoice makes Cancel live.
    bool start(const std::string& pApppath, const std::string& pMessage, std::int16_t pChoice);

    QLabel& Label_description() const { return *label_; }
    PictureButton& Image_ok() const { return *ok_; }
    PictureButton& Image_cancel() const { return *cancel_; }
    const ImageList& ilButtons() const { return images_; }
    const WindowDrag& drag() const { return *drag_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void load();
    platform::PicturePtr loadPicture(const std::string& relative) const;
    void okClicked();
    void cancelClicked();

    std::string sAppPath_;
    bool bCancelled_ = true;
    std::int16_t bChoice_ = 0;
    bool loaded_ = false;

    ImageList images_;
    platform::PicturePtr background_;
    QLabel* label_;
    PictureButton* ok_;
    PictureButton* cancel_;
    WindowDrag* drag_;
    std::unique_ptr<companion::Sound> sound1_;
    QEventLoop* modal_ = nullptr;
};

}  // namespace qor::windows
