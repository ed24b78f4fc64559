// The keyword picker opening (filled, shown and drawn, events processed) over a keyword list of 40 and of
// 4,000 keywords in ten categories, some with icons; choosing one category and back to "All" refills the
// list twice. The 40-keyword runs are the baseline of the same run. Beside it, what opening an outline
// costs the keyword list: every keyword of 1,000 and 100,000 items (three each, of 4,000 names) added to
// a list that holds most of them already.

#include "BenchSupport.h"
#include "IconListBox.h"
#include "Keywords.h"
#include "PickKeywordsDlg.h"

#include <QComboBox>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

CKeywordDb MakeKeywords(int count)
{
    CKeywordDb db;
    CCategoryList categories(16);
    categories.SetName(0, "Unfiled", false);
    for (int slot = 1; slot <= 10; ++slot)
        categories.SetName(slot, "Category " + std::to_string(slot), false);
    db.SetCategories(categories);
    // Names of varied length and first letter, inserted out of order as a user adds them.
    for (int i = 0; i < count; ++i) {
        const int n = (i * 7919) % count;
        std::string name(1, static_cast<char>('a' + n % 26));
        name += "keyword ";
        name += std::to_string(n);
        if (n % 4 == 0)
            name += " with a longer description";
        db.InsertSorted(CKeywordRec(name, static_cast<std::uint16_t>(n % 11), n % 5 == 0 ? 1000 + n % 30 : -1));
    }
    return db;
}

void BM_OpenKeywordPicker(benchmark::State& state)
{
    App();
    CKeywordDb db = MakeKeywords(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CPickKeywordsDlg picker(db);
        picker.OnInitDialog();
        picker.show();
        QCoreApplication::processEvents();
        picker.hide();
    }
    state.counters["keywords"] = static_cast<double>(db.GetKeywordCount());
}
BENCHMARK(BM_OpenKeywordPicker)->Arg(40)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_PickerCategoryRefill(benchmark::State& state)
{
    App();
    CKeywordDb db = MakeKeywords(static_cast<int>(state.range(0)));
    CPickKeywordsDlg picker(db);
    picker.OnInitDialog();
    picker.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        picker.ChooseCategory(3);
        QCoreApplication::processEvents();
        picker.ChooseCategory(-1);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_PickerCategoryRefill)->Arg(40)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_AddKeywordsOfAnOutline(benchmark::State& state)
{
    const int items = static_cast<int>(state.range(0));
    std::vector<CKeywordSet> keywords;
    keywords.reserve(static_cast<std::size_t>(items));
    for (int i = 0; i < items; ++i) {
        std::string text;
        for (int k = 0; k < 3; ++k) {
            const int n = (i * 31 + k * 977) % 4000;
            if (k != 0)
                text += '|';
            text += static_cast<char>('a' + n % 26);
            text += "keyword ";
            text += std::to_string(n);
        }
        keywords.emplace_back(text, '|');
    }
    const CKeywordDb known = MakeKeywords(3000);
    for (auto _ : state) {
        CKeywordDb db = known;
        for (const CKeywordSet& set : keywords)
            for (const std::string& keyword : set)
                db.AddKeyword(keyword);
        benchmark::DoNotOptimize(db.GetKeywordCount());
    }
}
BENCHMARK(BM_AddKeywordsOfAnOutline)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
