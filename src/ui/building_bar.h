#pragma once
// BuildingBar: the building filter bar above the house and bill lists.
// A row of blue underlined labels, "全部楼栋" first and then one per
// building number, laid left to right and wrapped onto further rows when
// the bar is narrow. Clicking one emits buildingChosen.
//
//   auto *bar = new BuildingBar(this);
//   bar->reload();                                  // buildings of the open installation
//   connect(bar, &BuildingBar::buildingChosen, this, [this](const QString &number) {
//       grid->setRows(number.isEmpty() ? ListAll(db) : ListOfBuilding(db, number));
//   });
#include <QStringList>
#include <QWidget>

class QPushButton;

namespace yx::ui {

class BuildingBar : public QWidget {
    Q_OBJECT
public:
    explicit BuildingBar(QWidget *parent = nullptr);

    // Reads the building numbers of the logged-in installation, in order.
    void reload();
    void setBuildings(const QStringList &numbers);
    QStringList buildings() const { return m_numbers; }

    // The building chosen last; empty for "全部楼栋".
    QString current() const { return m_current; }
    // Chooses a building as a click does (empty = all) and emits the signal.
    void choose(const QString &number);

    // The caption of the first label.
    static QString allCaption();

Q_SIGNALS:
    // The building number clicked; empty for "全部楼栋".
    void buildingChosen(const QString &number);

private:
    QPushButton *addLabel(const QString &caption, const QString &number);
    void markCurrent();

    QStringList m_numbers;
    QString m_current;
    QList<QPushButton *> m_labels;
};

} // namespace yx::ui
