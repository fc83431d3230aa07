/*
 * Builds one form row for each control the camera reports and sends every change straight to the
 * camera, with no apply or undo step. The constructor picks the widget by the control's type,
 * fills in the current value and only then connects the signal, so opening the dialog writes
 * nothing to the device. The editors are also kept by control id, which is how editorFor finds
 * them.
 */
#include "platform/zq/PropertyDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace fs::zq {

CameraPropertyDialog::CameraPropertyDialog(std::shared_ptr<CameraDevice> camera, QWidget* parent)
    : QDialog(parent), m_camera(std::move(camera)) {
    setWindowTitle(m_camera ? m_camera->info().friendlyName : QString());
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // Without a camera the dialog has an empty title and just the Close button; the handlers below
    // exist only when m_camera is set.
    if (m_camera) {
        for (const ControlInfo& c : m_camera->controls()) {
            // The handlers outlive the loop and its list of controls, so they capture this copy
            // and not c.
            const uint32_t id = c.id;
            QWidget* editor = nullptr;
            switch (c.type) {
            case ControlInfo::Type::Boolean: {
                auto* box = new QCheckBox;
                box->setChecked(c.value != 0);
                connect(box, &QCheckBox::toggled, this,
                        [this, id](bool on) { m_camera->setControlValue(id, on ? 1 : 0); });
                editor = box;
                break;
            }
            case ControlInfo::Type::Menu: {
                auto* combo = new QComboBox;
                for (int i = 0; i < c.menu.size(); ++i)
                    if (!c.menu[i].isEmpty())
                        combo->addItem(c.menu[i], c.min + i);
                // findData gives -1 for a value that is not in the list; the first entry is shown
                // then.
                combo->setCurrentIndex(std::max(0, combo->findData(c.value)));
                connect(combo, &QComboBox::activated, this, [this, id, combo](int index) {
                    m_camera->setControlValue(id, combo->itemData(index).toInt());
                });
                editor = combo;
                break;
            }
            case ControlInfo::Type::Button: {
                auto* button = new QPushButton(c.name);
                connect(button, &QPushButton::clicked, this, [this, id] { m_camera->setControlValue(id, 1); });
                editor = button;
                break;
            }
            case ControlInfo::Type::Integer: {
                auto* row = new QWidget;
                auto* h = new QHBoxLayout(row);
                h->setContentsMargins(0, 0, 0, 0);
                auto* slider = new QSlider(Qt::Horizontal);
                // The range comes before the value, because a slider cuts its value to the range
                // it has at that moment.
                slider->setRange(c.min, c.max);
                slider->setSingleStep(std::max(1, c.step));
                slider->setValue(c.value);
                slider->setMinimumWidth(220);
                auto* label = new QLabel(QString::number(c.value));
                label->setMinimumWidth(48);
                h->addWidget(slider);
                h->addWidget(label);
                connect(slider, &QSlider::valueChanged, this, [this, id, label](int v) {
                    label->setText(QString::number(v));
                    m_camera->setControlValue(id, v);
                });
                // The slider is the editor, not the row around it, so a read-only control greys
                // the slider and leaves its number readable. The row is added here for the same
                // reason.
                editor = slider;
                form->addRow(c.name, row);
                break;
            }
            }
            if (!editor)
                continue;
            editor->setEnabled(!c.readOnly);
            // The map does not own the widgets; the form's rows make them children of the dialog.
            m_editors[id] = editor;
            if (c.type != ControlInfo::Type::Integer)
                form->addRow(c.type == ControlInfo::Type::Button ? QString() : c.name, editor);
        }
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QWidget* CameraPropertyDialog::editorFor(uint32_t controlId) const {
    const auto it = m_editors.find(controlId);
    return it == m_editors.end() ? nullptr : it->second;
}

}  // namespace fs::zq
