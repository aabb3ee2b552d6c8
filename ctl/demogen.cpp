/*
 * Builds a demo data set for the fitness-club tables in which every row follows from the options
 * and the seed alone. Generator::run first builds everything in memory as day indexes counted from
 * the first day. The order is members, registrations, period summaries, visits with coupon
 * purchases, sales, day tickets, lockers and the cash book; each later step reads the earlier
 * ones. Visits use registration days, sales collect registration debts, lockers use the summarised
 * periods, and the cash book totals all income. It then drops the demo tables' indexes, bulk-loads
 * each table in time order, rebuilds the indexes from Schema and records the member-number width
 * in Setup. Each kind of data draws from its own Rng stream of the seed.
 */
#include "ctl/demogen.h"

#include "common/textutil.h"
#include "data/bulkinsert.h"
#include "data/schema.h"
#include "members/solarlunar.h"

#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace {

// ---------------------------------------------------------------------------
// Random numbers: xoshiro256** seeded through splitmix64, with our own
// integer-range mapping so that the rows depend on the seed only.

quint64 splitmix(quint64& x)
{
    // Each call moves x on by a fixed step and scrambles the result, so consecutive calls on one x
    // give different words; the Rng constructor uses four of them.
    quint64 z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

class Rng {
public:
    // The stream number is mixed into the seed, so one seed gives each stream a different starting
    // state and the four state words.
    Rng(quint64 seed, quint64 stream)
    {
        quint64 x = seed ^ (stream * 0xD1B54A32D192ED03ull);
        for (auto& v : m_s)
            v = splitmix(x);
    }
    quint64 next()
    {
        // The output comes from m_s[1] before the state is advanced, so the first draw depends
        // only on the starting state.
        const quint64 result = rotl(m_s[1] * 5, 7) * 9;
        const quint64 t = m_s[1] << 17;
        m_s[2] ^= m_s[0];
        m_s[3] ^= m_s[1];
        m_s[1] ^= m_s[2];
        m_s[0] ^= m_s[3];
        m_s[2] ^= t;
        m_s[3] = rotl(m_s[3], 45);
        return result;
    }
    // 0 .. n-1 (multiply-high mapping).
    quint64 below(quint64 n)
    {
        if (n == 0)
            return 0;
        // The 128-bit product of a 64-bit draw and n, shifted down 64 bits, always lies in 0..n-1
        // without a modulo; e.g. a draw of 2^63 with n = 10 gives 5.
        return static_cast<quint64>((static_cast<unsigned __int128>(next()) * n) >> 64);
    }
    // Both ends are included and hi must not be below lo; range(1, 7) draws below(7) and gives
    // 1..7.
    int range(int lo, int hi) { return lo + static_cast<int>(below(static_cast<quint64>(hi - lo + 1))); }
    // True for 0..percent-1 out of 100 outcomes, so chance(60) holds 60 times in 100; chance(0)
    // never holds.
    bool chance(int percent) { return below(100) < static_cast<quint64>(percent); }
    // A draw below the weight total is walked down the list; e.g. weights {2, 8} give index 0 for
    // draws 0-1 and index 1 for 2-9. Zero weights are never chosen, and when every weight is zero
    // the result is 0.
    int weighted(const std::vector<int>& weights)
    {
        int total = 0;
        for (int w : weights)
            total += w;
        int r = static_cast<int>(below(static_cast<quint64>(total)));
        for (int i = 0; i < static_cast<int>(weights.size()); ++i) {
            if (r < weights[i])
                return i;
            r -= weights[i];
        }
        return 0;
    }

private:
    // Called only with k of 7 and 45, so neither shift reaches 64.
    static quint64 rotl(quint64 x, int k) { return (x << k) | (x >> (64 - k)); }
    quint64 m_s[4];
};

// Streams of the generator, one per kind of data.
enum Stream : quint64 { SJoin = 1, SRegistry, SVisitShare, SVisit, SSales, STicket, SLocker, SAccount, SStaff, SPersonBase = 1000 };

// Turns a UTF-16 literal from the tables below into a QString.
QString S(const char16_t* text) { return QString::fromUtf16(text); }

// ---------------------------------------------------------------------------
// Fixed lists.

struct Surname {
    const char16_t* hangul;
    const char* roman;
    int weight;
};
// Drawn by weight in makePerson; the romanised form builds both NameEng and the e-mail local part.
const Surname Surnames[] = {
    {u"김", "Kim", 215}, {u"이", "Lee", 147}, {u"박", "Park", 84}, {u"최", "Choi", 47}, {u"정", "Jung", 43},
    {u"강", "Kang", 24}, {u"조", "Cho", 21}, {u"윤", "Yoon", 21}, {u"장", "Jang", 20}, {u"임", "Lim", 17},
    {u"한", "Han", 15}, {u"오", "Oh", 15}, {u"서", "Seo", 15}, {u"신", "Shin", 14}, {u"권", "Kwon", 14},
    {u"황", "Hwang", 14}, {u"안", "Ahn", 14}, {u"송", "Song", 13}, {u"류", "Ryu", 12}, {u"전", "Jeon", 11},
    {u"홍", "Hong", 11}, {u"고", "Ko", 9}, {u"문", "Moon", 9}, {u"양", "Yang", 9}, {u"손", "Son", 9},
    {u"배", "Bae", 8}, {u"백", "Baek", 8}, {u"허", "Heo", 6}, {u"유", "Yoo", 6}, {u"남", "Nam", 5},
    {u"심", "Shim", 5}, {u"노", "Noh", 5}, {u"하", "Ha", 4}, {u"곽", "Kwak", 4}, {u"성", "Sung", 4},
    {u"차", "Cha", 4}, {u"주", "Joo", 4}, {u"우", "Woo", 4}, {u"구", "Koo", 4}, {u"민", "Min", 3},
    {u"진", "Jin", 3}, {u"나", "Na", 3}, {u"지", "Ji", 3}, {u"엄", "Eom", 3}, {u"채", "Chae", 3},
    {u"원", "Won", 3}, {u"천", "Cheon", 2}, {u"방", "Bang", 2}, {u"공", "Kong", 2}, {u"현", "Hyun", 2},
    {u"함", "Ham", 2}, {u"변", "Byun", 2}, {u"염", "Yeom", 2}, {u"여", "Yeo", 1}, {u"추", "Choo", 1},
    {u"도", "Do", 1}, {u"소", "So", 1}, {u"석", "Seok", 1}, {u"설", "Seol", 1}, {u"마", "Ma", 1},
    {u"길", "Gil", 1}, {u"연", "Yeon", 1}, {u"위", "Wi", 1}, {u"표", "Pyo", 1}, {u"명", "Myung", 1},
    {u"황보", "Hwangbo", 1}, {u"남궁", "Namgung", 1}, {u"제갈", "Jegal", 1}, {u"선우", "Sunwoo", 1},
};

// A given name is two syllables, one from each list for the person's sex.
struct Syllable {
    const char16_t* hangul;
    const char* roman;
};
const Syllable MaleFirst[] = {
    {u"민", "min"}, {u"준", "jun"}, {u"서", "seo"}, {u"현", "hyun"}, {u"도", "do"}, {u"지", "ji"},
    {u"성", "sung"}, {u"영", "young"}, {u"재", "jae"}, {u"동", "dong"}, {u"상", "sang"}, {u"승", "seung"},
    {u"태", "tae"}, {u"정", "jung"}, {u"용", "yong"}, {u"종", "jong"}, {u"경", "kyung"}, {u"진", "jin"},
    {u"건", "geon"}, {u"우", "woo"}, {u"시", "si"}, {u"은", "eun"}, {u"한", "han"}, {u"규", "kyu"},
};
const Syllable MaleSecond[] = {
    {u"준", "jun"}, {u"호", "ho"}, {u"우", "woo"}, {u"민", "min"}, {u"현", "hyun"}, {u"훈", "hoon"},
    {u"수", "soo"}, {u"진", "jin"}, {u"석", "seok"}, {u"혁", "hyuk"}, {u"원", "won"}, {u"철", "chul"},
    {u"영", "young"}, {u"범", "beom"}, {u"빈", "bin"}, {u"환", "hwan"}, {u"욱", "wook"}, {u"기", "ki"},
    {u"태", "tae"}, {u"성", "sung"}, {u"규", "kyu"}, {u"한", "han"},
};
const Syllable FemaleFirst[] = {
    {u"지", "ji"}, {u"서", "seo"}, {u"수", "su"}, {u"민", "min"}, {u"은", "eun"}, {u"하", "ha"},
    {u"윤", "yoon"}, {u"유", "yu"}, {u"예", "ye"}, {u"혜", "hye"}, {u"소", "so"}, {u"다", "da"},
    {u"채", "chae"}, {u"미", "mi"}, {u"정", "jung"}, {u"현", "hyun"}, {u"나", "na"}, {u"가", "ga"},
    {u"세", "se"}, {u"주", "ju"}, {u"연", "yeon"}, {u"희", "hee"},
};
const Syllable FemaleSecond[] = {
    {u"연", "yeon"}, {u"영", "young"}, {u"은", "eun"}, {u"희", "hee"}, {u"진", "jin"}, {u"아", "a"},
    {u"윤", "yoon"}, {u"경", "kyung"}, {u"숙", "sook"}, {u"미", "mi"}, {u"린", "rin"}, {u"빈", "bin"},
    {u"원", "won"}, {u"서", "seo"}, {u"현", "hyun"}, {u"정", "jung"}, {u"주", "ju"}, {u"나", "na"},
    {u"혜", "hye"}, {u"란", "ran"}, {u"지", "ji"}, {u"인", "in"},
};

struct Town {
    const char16_t* sido;
    // townLine leaves it out when empty, so no double space appears.
    const char16_t* gugun;  // empty for a city without districts
    const char16_t* dong;
    const char* post;
    const char* area;  // telephone area code
};
// The first twelve towns double as work places (makePerson draws Towns[r.below(12)]), so their
// order matters.
const Town Towns[] = {
    {u"서울특별시", u"강남구", u"역삼동", "06236", "02"},
    {u"서울특별시", u"강남구", u"대치동", "06284", "02"},
    {u"서울특별시", u"서초구", u"서초동", "06611", "02"},
    {u"서울특별시", u"송파구", u"잠실동", "05551", "02"},
    {u"서울특별시", u"마포구", u"서교동", "04038", "02"},
    {u"서울특별시", u"종로구", u"혜화동", "03068", "02"},
    {u"서울특별시", u"노원구", u"상계동", "01690", "02"},
    {u"서울특별시", u"관악구", u"봉천동", "08787", "02"},
    {u"서울특별시", u"영등포구", u"여의도동", "07327", "02"},
    {u"서울특별시", u"강서구", u"화곡동", "07701", "02"},
    {u"서울특별시", u"성동구", u"성수동1가", "04778", "02"},
    {u"서울특별시", u"광진구", u"자양동", "05066", "02"},
    {u"부산광역시", u"해운대구", u"우동", "48094", "051"},
    {u"부산광역시", u"부산진구", u"부전동", "47285", "051"},
    {u"대구광역시", u"수성구", u"범어동", "42020", "053"},
    {u"인천광역시", u"남동구", u"구월동", "21554", "032"},
    {u"인천광역시", u"연수구", u"송도동", "21984", "032"},
    {u"광주광역시", u"서구", u"치평동", "61947", "062"},
    {u"대전광역시", u"유성구", u"봉명동", "34168", "042"},
    {u"울산광역시", u"남구", u"삼산동", "44720", "052"},
    {u"세종특별자치시", u"", u"도담동", "30150", "044"},
    {u"경기도", u"수원시 팔달구", u"인계동", "16489", "031"},
    {u"경기도", u"성남시 분당구", u"정자동", "13561", "031"},
    {u"경기도", u"고양시 일산동구", u"장항동", "10401", "031"},
    {u"경기도", u"용인시 수지구", u"풍덕천동", "16850", "031"},
    {u"경기도", u"안양시 동안구", u"평촌동", "14066", "031"},
    {u"경기도", u"부천시", u"중동", "14544", "032"},
    {u"강원도", u"춘천시", u"석사동", "24420", "033"},
    {u"충청북도", u"청주시 상당구", u"용암동", "28773", "043"},
    {u"충청남도", u"천안시 동남구", u"신부동", "31118", "041"},
    {u"전라북도", u"전주시 완산구", u"효자동", "55061", "063"},
    {u"전라남도", u"여수시", u"학동", "59700", "061"},
    {u"경상북도", u"포항시 남구", u"대잠동", "37672", "054"},
    {u"경상남도", u"창원시 성산구", u"상남동", "51495", "055"},
    {u"제주특별자치도", u"제주시", u"노형동", "63082", "064"},
};
// Home towns lean towards the club's own neighbourhood (the first towns).
const int TownWeights[] = {30, 25, 20, 18, 12, 8, 8, 8, 8, 8, 8, 8, 4, 3, 3, 3, 3, 2, 2, 2,
                           2, 4, 4, 3, 3, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1};
// Keeps the weights and the towns in step; r.weighted indexes Towns with the position it returns.
static_assert(std::size(TownWeights) == std::size(Towns));

const char16_t* const Apartments[] = {u"래미안", u"자이", u"푸르지오", u"힐스테이트", u"롯데캐슬",
                                      u"e편한세상", u"아이파크", u"더샵", u"현대", u"삼성"};
const char16_t* const Buildings[] = {u"타워", u"센터", u"빌딩", u"오피스텔", u"프라자"};

// employed decides whether the work address, company, position, department and work phones are
// filled.
struct Job {
    const char16_t* name;
    int weight;
    bool employed;
};
// Jobs[3] is given to everyone under 20 without a draw, so the entry order matters.
const Job Jobs[] = {{u"회사원", 40, true}, {u"공무원", 8, true},   {u"자영업", 10, false}, {u"학생", 10, false},
                    {u"주부", 12, false},  {u"교사", 4, true},     {u"간호사", 3, true},   {u"의사", 2, true},
                    {u"프리랜서", 5, false}, {u"엔지니어", 4, true}, {u"디자이너", 2, true}};
// Company, position, department, hobby and memo texts are picked uniformly with pickFrom.
const char16_t* const Companies[] = {u"삼성전자", u"현대자동차", u"LG전자", u"SK하이닉스", u"국민은행",
                                     u"신한은행", u"한국전력공사", u"포스코", u"네이버", u"카카오",
                                     u"롯데쇼핑", u"CJ제일제당", u"대한항공", u"KT", u"한화생명"};
const char16_t* const Positions[] = {u"사원", u"주임", u"대리", u"과장", u"차장", u"부장", u"팀장", u"이사"};
const char16_t* const Departments[] = {u"영업부", u"총무부", u"인사팀", u"개발팀", u"마케팅팀",
                                       u"재무팀", u"기획실", u"생산부", u"고객지원팀", u"연구소"};
const char16_t* const Hobbies[] = {u"등산", u"독서", u"골프", u"낚시", u"영화감상", u"음악감상", u"수영",
                                   u"요리", u"여행", u"자전거", u"테니스", u"사진"};
const char16_t* const Memos[] = {u"무릎 수술 이력 있음", u"PT 상담 희망", u"주차 등록 차량 있음",
                                 u"오전 시간대 주로 이용", u"가족 회원", u"허리 통증 주의"};
const char* const MailDomains[] = {"naver.com", "gmail.com", "daum.net", "hanmail.net", "nate.com", "kakao.com"};
// Pairs with MailDomains by position; r.weighted returns the index into MailDomains.
const std::vector<int> MailDomainWeights = {40, 20, 15, 10, 10, 5};

// Catalogs.
struct CodeName {
    const char* code;
    const char16_t* name;
};
// These codes and names go to the Gubun table and are copied into every Program and Registry row;
// ProgramDef.gubun indexes this list.
const CodeName Gubuns[] = {{"0001", u"헬스"}, {"0002", u"에어로빅"}, {"0003", u"요가"}, {"0004", u"필라테스"},
                           {"0005", u"스피닝"}, {"0006", u"수영"}, {"0007", u"골프"}};
const CodeName Daesangs[] = {{"0001", u"일반"}, {"0002", u"학생"}, {"0003", u"직장인"}, {"0004", u"주부"}, {"0005", u"경로"}};
// Indexed by ProgramDef.period; writeAll also writes one ProramTime row per entry with codes 0001
// to 0004.
const int Periods[] = {1, 3, 6, 12};  // ProramTime, months
struct WeekDef {
    const char* code;
    const char16_t* text;
};
// The Generator turns each text into a weekday bitmask by looking for WeekdayName's names in it,
// so these texts must hold the same names WeekdayName gives.
const WeekDef Weeks[] = {{"0001", u"월화수목금토일"}, {"0002", u"월수금"}, {"0003", u"화목토"},
                         {"0004", u"월화수목금"}, {"0005", u"월화수목금토"}};

// gubun, week, period and daesang are positions in Gubuns, Weeks, Periods and Daesangs; pay is the
// list price and weight the draw weight.
struct ProgramDef {
    const char* code;
    const char16_t* name;
    int gubun, week, period, daesang;
    double pay;
    int weight;
};
// E.g. program 0002 has period index 1, which is 3 months in Periods, so a registration of it runs
// three months from its start.
const ProgramDef Programs[] = {
    {"0001", u"헬스 1개월", 0, 0, 0, 0, 70000, 30},
    {"0002", u"헬스 3개월", 0, 0, 1, 0, 180000, 25},
    {"0003", u"헬스 6개월", 0, 0, 2, 0, 330000, 12},
    {"0004", u"헬스 12개월", 0, 0, 3, 0, 600000, 6},
    {"0005", u"헬스 학생 3개월", 0, 0, 1, 1, 150000, 6},
    {"0006", u"에어로빅 1개월", 1, 1, 0, 3, 60000, 5},
    {"0007", u"요가 월수금 1개월", 2, 1, 0, 0, 90000, 6},
    {"0008", u"요가 화목토 3개월", 2, 2, 1, 0, 240000, 4},
    {"0009", u"필라테스 1개월", 3, 3, 0, 0, 150000, 4},
    {"0010", u"필라테스 3개월", 3, 3, 1, 0, 400000, 3},
    {"0011", u"스피닝 1개월", 4, 1, 0, 0, 80000, 3},
    {"0012", u"수영 1개월", 5, 4, 0, 0, 90000, 5},
    {"0013", u"수영 3개월", 5, 4, 1, 0, 240000, 3},
    {"0014", u"골프 3개월", 6, 4, 1, 2, 450000, 2},
    {"0015", u"경로 헬스 3개월", 0, 0, 1, 4, 120000, 2},
};

// Shared by the day tickets (written to Program2) and the shop products (written to SangMast).
struct PricedDef {
    const char* code;
    const char16_t* name;
    double pay;
    int weight;
};
const PricedDef Tickets[] = {{"0001", u"일일입장(성인)", 10000, 50}, {"0002", u"일일입장(학생)", 7000, 20},
                             {"0003", u"자유수영", 6000, 20}, {"0004", u"사우나", 5000, 10}};
const PricedDef Products[] = {
    {"0001", u"생수", 1000, 30},        {"0002", u"이온음료", 2000, 25},   {"0003", u"프로틴 쉐이크", 5000, 15},
    {"0004", u"에너지바", 3000, 10},    {"0005", u"운동복 대여", 3000, 12}, {"0006", u"수건", 5000, 6},
    {"0007", u"헬스장갑", 15000, 4},    {"0008", u"요가매트", 25000, 3},    {"0009", u"수영모", 12000, 3},
    {"0010", u"수경", 20000, 3},        {"0011", u"보충제", 60000, 3},      {"0012", u"PT 10회", 500000, 2},
    {"0013", u"PT 20회", 900000, 1},    {"0014", u"체성분 측정", 5000, 5},
};
// uses is added to the member's remaining count, and months sets the expiry measured from the sale
// day.
struct CouponDef {
    const char16_t* name;
    int uses;
    double pay;
    int months;
    int weight;
};
const CouponDef Coupons[] = {{u"헬스 쿠폰 10회", 10, 100000, 3, 40},
                             {u"헬스 쿠폰 20회", 20, 180000, 6, 30},
                             {u"헬스 쿠폰 30회", 30, 240000, 6, 15},
                             {u"수영 쿠폰 10회", 10, 80000, 3, 15}};
// income decides whether an entry goes to the in or the out column and is written as the GAEJUNG
// in/out label.
struct AccountDef {
    const char* code;
    const char16_t* name;
    bool income;
};
// makeAccounts and PettyEntries refer to accounts by position, so reordering this list changes
// which account each entry is booked on.
const AccountDef Accounts[] = {
    {"0001", u"회비수입", true},   {"0002", u"상품판매", true},   {"0003", u"입장료수입", true},
    {"0004", u"라카대여료", true}, {"0005", u"기타수입", true},   {"0006", u"급여", false},
    {"0007", u"임대료", false},    {"0008", u"전기요금", false},  {"0009", u"수도요금", false},
    {"0010", u"소모품비", false},  {"0011", u"수리비", false},    {"0012", u"광고선전비", false},
    {"0013", u"복리후생비", false}, {"0014", u"세탁비", false},    {"0015", u"통신비", false},
    {"0016", u"운반비", false},
};
// The desk's small everyday entries that top the cash book up: account (index
// into Accounts), text, and the amount range in thousands of won.
struct PettyDef {
    int account;
    const char16_t* text;
    int low, high;
    int weight;
};
// E.g. the first entry books 1000 to 6000 won in steps of 1000 on account index 1.
const PettyDef PettyEntries[] = {
    {1, u"음료 판매", 1, 6, 30},        {1, u"단백질 보충제 판매", 30, 90, 6}, {1, u"운동복 판매", 20, 60, 4},
    {4, u"수건 대여료", 1, 3, 20},      {4, u"운동복 대여료", 1, 5, 14},      {4, u"PT 개인레슨비", 50, 80, 8},
    {4, u"GX 특강 수강료", 10, 30, 5},  {4, u"주차권 판매", 1, 5, 6},          {9, u"화장지 구입", 10, 40, 6},
    {9, u"사무용품 구입", 5, 30, 5},    {9, u"샴푸 및 바디워시 구입", 20, 80, 5}, {9, u"정수기 필터 교체", 30, 60, 1},
    {12, u"직원 식대", 8, 40, 8},       {12, u"간식 구입", 5, 20, 4},         {13, u"수건 세탁비", 20, 70, 5},
    {13, u"운동복 세탁비", 20, 60, 3},  {14, u"인터넷 요금", 30, 50, 1},      {14, u"전화 요금", 20, 40, 1},
    {15, u"택배비", 4, 12, 4},          {15, u"퀵서비스 요금", 10, 30, 2},    {0, u"회비 현금 수납", 50, 150, 6},
};


// Registrations pick trainers 0..TrainerCount-1, and writeAll writes exactly this many DamDang
// rows.
const int TrainerCount = 8;
// Each of the two locker tables gets one row per number 1..LockersPerSide, whether rented or free.
const int LockersPerSide = 1620;
// Check-in hours of the club: early morning and evening peaks.
const std::vector<int> HourWeights = {0, 0, 0, 0, 0, 2, 8, 10, 7, 5, 5, 4, 5, 4, 3, 3, 4, 6, 10, 12, 11, 8, 3, 0};

// Uniform pick: every entry has the same chance.
template <typename T, std::size_t N>
const T& pickFrom(Rng& r, const T (&items)[N])
{
    return items[r.below(N)];
}

// Collects each entry's weight in list order, so the indexes r.weighted returns match the list.
std::vector<int> weightsOf(const auto& items)
{
    std::vector<int> w;
    for (const auto& i : items)
        w.push_back(i.weight);
    return w;
}

// ---------------------------------------------------------------------------
// People.

enum Kind { Period = 0, Coupon = 1, General = 2 };

// One generated person with every text field as written to GoMast or DamDang; kind is a Kind
// value.
struct Person {
    QString name, nameEng, sex, juno, birthDay, bEm, yBirthDay;
    // Korean counting age.
    int nai = 0;
    QString post1, juso11, juso12, tel1, handPhone;
    QString post2, juso21, juso22, jikup, company, jikwi, buseo, tel2, fax;
    QString chuimi, email, dmyn, dmto, cloth, memo;
    int kind = Period;
};

// Cuts each field to the byte count given at the call through Cp949Truncate.
QString fit(const QString& text, int bytes) { return Cp949Truncate(text, bytes); }

// Leading zeros are kept; each digit is a separate draw.
QString digits(Rng& r, int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += QLatin1Char(static_cast<char>('0' + r.below(10)));
    return s;
}

QString phone(Rng& r, const char* area)
{
    const QString a = QLatin1String(area);
    // For "02" the || short-circuits and no chance draw is taken, so Seoul numbers always get a
    // four-digit middle; other areas get four digits 60% of the time, otherwise three.
    const QString mid = a == QLatin1String("02") || r.chance(60) ? QString::number(r.range(2000, 9999))
                                                                 : QString::number(r.range(200, 999));
    return a + QLatin1Char('-') + mid + QLatin1Char('-') + digits(r, 4);
}

QString townLine(const Town& t)
{
    QString s = S(t.sido);
    if (t.gugun[0])
        s += QLatin1Char(' ') + S(t.gugun);
    return s + QLatin1Char(' ') + S(t.dong);
}

// A resident number for the birth date and sex that passes the check digit.
QString makeJuno(Rng& r, const QDate& birth, bool male)
{
    QString s = birth.toString(QStringLiteral("yyMMdd"));
    // Third and fourth digits mark sex for births from 2000 on, first and second for earlier
    // births.
    const int centuryDigit = birth.year() >= 2000 ? (male ? 3 : 4) : (male ? 1 : 2);
    QString back = QString::number(centuryDigit) + digits(r, 5);
    const QString all = s + back;
    static const int weights[12] = {2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5};
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (all.at(i).unicode() - '0') * weights[i];
    // E.g. a weighted sum with sum % 11 = 3 gives check (11 - 3) % 10 = 8; a remainder of 0 gives
    // 1 and a remainder of 1 gives 0.
    const int check = (11 - sum % 11) % 10;
    return s + QLatin1Char('-') + back + QString::number(check);
}

// Depends only on the seed, the index and today, through a stream of its own, so the same
// arguments always give the same person; writeAll calls it again per member instead of keeping the
// Person in memory.
Person makePerson(quint64 seed, quint64 index, const QDate& today, bool forceAdult = false)
{
    Rng r(seed, SPersonBase + index);
    Person p;
    // 55 in 100 people are male, which also decides the name lists and, later, the locker side.
    const bool male = r.chance(55);
    p.sex = male ? QStringLiteral("남") : QStringLiteral("여");

    static const std::vector<int> surnameWeights = weightsOf(Surnames);
    const Surname& sn = Surnames[r.weighted(surnameWeights)];
    const Syllable& a = male ? pickFrom(r, MaleFirst) : pickFrom(r, FemaleFirst);
    const Syllable& b = male ? pickFrom(r, MaleSecond) : pickFrom(r, FemaleSecond);
    p.name = fit(S(sn.hangul) + S(a.hangul) + S(b.hangul), 20);
    QString given = QLatin1String(a.roman) + QLatin1String(b.roman);
    // Only the first letter of the joined given name is capitalised, e.g. "min" + "jun" becomes
    // "Minjun".
    given[0] = given[0].toUpper();
    p.nameEng = fit(QLatin1String(sn.roman) + QLatin1Char(' ') + given, 20);

    // Korean counting age, mostly 20 to 50.
    static const std::vector<int> ageBands = {6, 25, 27, 20, 13, 9};
    static const int bandLow[] = {15, 20, 30, 40, 50, 60};
    static const int bandHigh[] = {19, 29, 39, 49, 59, 75};
    // Band weights 6, 25, 27, 20, 13 and 9 out of 100 give the 15-19, 20s, 30s, 40s, 50s and 60-75
    // groups.
    int band = r.weighted(ageBands);
    // Trainers must not be teenagers, so band 0 becomes the 30s band.
    if (forceAdult && band == 0)
        band = 2;
    const int age = r.range(bandLow[band], bandHigh[band]);
    // Counting age is one more than the years since birth; e.g. age 30 in 2024 gives a birth year
    // of 1995.
    const int year = today.year() - age + 1;
    // A uniform day of that year, including 29 February in leap years.
    const QDate birth = QDate(year, 1, 1).addDays(static_cast<qint64>(r.below(static_cast<quint64>(QDate(year, 1, 1).daysInYear()))));
    p.juno = makeJuno(r, birth, male);
    p.birthDay = DateText(birth);
    p.bEm = QStringLiteral("양");
    // This year's birthday is the birth month and day placed in the current year.
    p.yBirthDay = QString::number(today.year()) + p.birthDay.mid(4);
    p.nai = age;
    // Lunar birthdays, more common among older people; drawn from a stream of
    // their own so that the other fields stay as they were for a seed.
    {
        static const int lunarPercent[] = {8, 12, 25, 30, 45, 55};
        // A separate generator with an altered seed, so drawing the lunar case never shifts the
        // draws of r that follow.
        Rng lr(seed ^ 0x4C756E6172ull, SPersonBase + index);
        // Only days up to 30 can be lunar, as a lunar month has at most 30 days; lunarPercent
        // rises with the age band.
        if (lr.chance(lunarPercent[band]) && birth.day() <= 30) {
            // The cache lives for the whole process, so CalcYBirthDay runs once per distinct
            // year-month-day key however many people share it.
            static QHash<QString, QString> yearly; // "YYYY-MM-DD" of the lunar birthday's month and day
            const QString key = QString::number(today.year()) + p.birthDay.mid(4);
            auto it = yearly.constFind(key);
            if (it == yearly.constEnd())
                it = yearly.insert(key, CalcYBirthDay(p.birthDay, QStringLiteral("음"), today).yBirthDay);
            p.bEm = QStringLiteral("음");
            p.yBirthDay = *it;
        }
    }

    // A static copy of TownWeights, because r.weighted takes a vector.
    static const std::vector<int> townWeights(std::begin(TownWeights), std::end(TownWeights));
    const Town& home = Towns[r.weighted(townWeights)];
    p.post1 = QLatin1String(home.post);
    p.juso11 = fit(townLine(home), 40);
    // 65 in 100 home addresses are apartments with building, floor and unit; the rest are lot
    // numbers.
    if (r.chance(65))
        p.juso12 = fit(S(pickFrom(r, Apartments)) + QStringLiteral("아파트 ") + QString::number(r.range(101, 125))
                           + QStringLiteral("동 ") + QString::number(r.range(1, 25))
                           + QStringLiteral("%1호").arg(r.range(1, 4), 2, 10, QLatin1Char('0')),
                       40);
    else
        p.juso12 = fit(QString::number(r.range(1, 999)) + QLatin1Char('-') + QString::number(r.range(1, 60))
                           + QStringLiteral("번지"),
                       40);
    // 60 in 100 people get a home phone; the others leave Tel1, which is then written as null.
    if (r.chance(60))
        p.tel1 = phone(r, home.area);
    p.handPhone = QStringLiteral("010-") + QString::number(r.range(2000, 9999)) + QLatin1Char('-') + digits(r, 4);

    static const std::vector<int> jobWeights = weightsOf(Jobs);
    // No job draw is taken for people under 20, so their later draws come one step earlier than an
    // adult's would.
    const Job& job = age < 20 ? Jobs[3] : Jobs[r.weighted(jobWeights)];
    p.jikup = fit(S(job.name), 20);
    if (job.employed) {
        // Work places come from the first twelve towns, uniformly.
        const Town& work = Towns[r.below(12)];
        p.company = fit(S(pickFrom(r, Companies)), 30);
        p.jikwi = fit(S(pickFrom(r, Positions)), 10);
        p.buseo = fit(S(pickFrom(r, Departments)), 20);
        p.post2 = QLatin1String(work.post);
        p.juso21 = fit(townLine(work), 40);
        p.juso22 = fit(p.company + S(pickFrom(r, Buildings)) + QLatin1Char(' ') + QString::number(r.range(2, 30))
                           + QStringLiteral("층"),
                       40);
        p.tel2 = phone(r, work.area);
        if (r.chance(30))
            p.fax = phone(r, work.area);
    }
    if (r.chance(50))
        p.chuimi = fit(S(pickFrom(r, Hobbies)), 40);
    // 40 in 100 people get an e-mail address built from the romanised name, often with a number
    // from 1 to 99.
    if (r.chance(40)) {
        QString local = QString::fromLatin1(sn.roman).toLower() + QLatin1String(a.roman) + QLatin1String(b.roman);
        if (r.chance(60))
            local += QString::number(r.range(1, 99));
        p.email = fit(local + QLatin1Char('@') + QLatin1String(MailDomains[r.weighted(MailDomainWeights)]), 40);
    }
    const int k = static_cast<int>(r.below(100));
    // k of 0-69 gives Period (70%), 70-84 Coupon (15%) and 85-99 General (15%).
    p.kind = k < 70 ? Period : (k < 85 ? Coupon : General);
    p.dmyn = r.chance(80) ? QStringLiteral("발송함") : QStringLiteral("발송안함");
    // Mail goes to work only for people who have a work address, and then 25% of the time.
    p.dmto = !p.juso21.isEmpty() && r.chance(25) ? QStringLiteral("직장") : QStringLiteral("자택");
    // Clothing rental is only ever set for period members.
    if (p.kind == Period && r.chance(8))
        p.cloth = QStringLiteral("대여");
    if (r.chance(5))
        p.memo = S(pickFrom(r, Memos));
    return p;
}

// ---------------------------------------------------------------------------
// Generated detail rows, kept compact and ordered by time before loading.

struct Member {
    QString gono, name;
    int kind = Period;
    bool male = true;
    // Day index of joining; every later row for the member falls on or after it.
    int join = 0;
    // Weight for sharing visits: 1 to 4, plus 0 to 7 for one member in five, so 1 to 11.
    int activity = 1;
    // running totals
    double outPay = 0, miPay = 0, bonus = 0;
    double incount = 0, outcount = 0, jancount = 0;
    // Latest visit or payment day; starts at the join day.
    int lastDay = 0;
    int trainer = -1;
    // A single space means no period; summarise replaces it for period members with registrations.
    QString startDate = QStringLiteral(" "), endDate = QStringLiteral(" "), startTime, endTime, expireDate;
    // Kept as "F" for everyone summarise skips; period members with registrations get "True" or
    // "False".
    QString status = QStringLiteral("F");
    QString racaNo;
    // Filled in day order by makeRegistrations; later steps rely on the last entry being the
    // latest registration.
    std::vector<int> regs;  // indexes into the registration list, by date
};

// member and trainer are indexes (trainer -1 for none), program a position in Programs, day and
// start day indexes; miPay is what was left unpaid.
struct Reg {
    int member, day, minute, program, trainer;
    int start, end;  // day indexes (end may lie after the period)
    double outPay, inPay, miPay;
    bool card;
};

// One check-in; minute is 0..1439 from midnight.
struct VisitRec {
    int day;
    int minute;
    int member;
};

// expire is the day index the coupon runs out; kind is a position in Coupons.
struct CouponSale {
    int member, day, minute, kind, expire;
    bool card;
};

struct Sale {
    int member, day, minute;
    bool payment;
    int product;  // -1 for a payment
    double danga, su, outPay, inPay, miPay, point;
    int payKind;  // 0 현금, 1 신용카드, 2 적립금
};

// A day ticket sold at the door, with no member attached.
struct Ticket {
    int day, minute, kind;
    double su;
};

// refund rows take a deposit back with a negative prePay and no pay.
struct LockerUse {
    int day, minute, lockerNo, member;
    bool refund;
    int sDate, eDate;
    double pay, prePay;
};

// One cash-book line; exactly one of in and out is non-zero in the rows built here, except the
// opening balance, which has only in.
struct AccountRow {
    int day;
    int account;
    QString text;
    double in, out;
};

// Stable, so rows with the same day and minute keep the order in which they were generated.
template <typename T>
void sortByTime(std::vector<T>& v)
{
    std::stable_sort(v.begin(), v.end(), [](const T& a, const T& b) {
        if (a.day != b.day)
            return a.day < b.day;
        return a.minute < b.minute;
    });
}

// Holds every generated row in memory between run's steps; the make* methods must run in run's
// order because each reads what the earlier ones filled.
class Generator {
public:
    Generator(Database& db, const DemoOptions& o, const std::function<void(const QString&)>& progress)
        : m_db(db)
        , m_o(o)
        , m_progress(progress)
    {
        // Without an end date the data ends today.
        m_today = o.endDate.isValid() ? o.endDate : QDate::currentDate();
        // Years are counted back from the end date and the first day is the day after; e.g. 3
        // years ending 2024-03-10 start on 2021-03-11 and give 1096 days.
        m_first = m_today.addYears(-std::max(1, o.years)).addDays(1);
        m_days = static_cast<int>(m_first.daysTo(m_today)) + 1;
        // Periods and coupon expiries can end after the last day, so the day texts cover 800 more
        // days; dayText computes anything beyond that.
        const int span = m_days + 800;  // room for periods and expiries beyond the last day
        m_dayText.reserve(span);
        m_monthText.reserve(span);
        m_weekName.reserve(span);
        m_weekday.reserve(span);
        for (int d = 0; d < span; ++d) {
            const QDate date = m_first.addDays(d);
            m_dayText.push_back(DateText(date));
            m_monthText.push_back(m_dayText.back().left(7));
            m_weekName.push_back(WeekdayName(date));
            // dayOfWeek is 1 for Monday to 7 for Sunday, and % 7 moves Sunday to 0.
            m_weekday.push_back(date.dayOfWeek() % 7);  // 0 = Sunday
        }
        // One "HH:MM" text per minute of the day, so every minute index must stay below 1440.
        for (int m = 0; m < 24 * 60; ++m)
            m_timeText.push_back(QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0')));
        // Bit wd is set when the week text contains that weekday's name; bit 0 is Sunday, matching
        // m_weekday, and the list stays in Weeks' order.
        for (const auto& w : Weeks) {
            int mask = 0;
            const QString text = S(w.text);
            for (int wd = 0; wd < 7; ++wd)
                if (text.contains(WeekdayName(QDate(2023, 1, 1).addDays(wd))))  // 2023-01-01 is a Sunday
                    mask |= 1 << wd;
            m_weekMask.push_back(mask);
        }
    }

    DemoResult run();

private:
    // Prefixes the elapsed seconds; does nothing when no progress callback was given.
    void say(const QString& s)
    {
        if (m_progress)
            m_progress(QStringLiteral("[%1 s] ").arg(static_cast<double>(m_timer.elapsed()) / 1000, 0, 'f', 1) + s);
    }
    // Falls back to computing the date for indexes outside the table, negative ones included.
    QString dayText(int day) const
    {
        if (day >= 0 && day < static_cast<int>(m_dayText.size()))
            return m_dayText[day];
        return DateText(m_first.addDays(day));
    }
    // May be negative or past the last day; callers index tables with it only when it is in range.
    int dayOf(const QDate& d) const { return static_cast<int>(m_first.daysTo(d)); }
    // The hour comes from HourWeights, so hours weighted zero (midnight to 04:59 and from 23:00)
    // never occur; e.g. hour 19, minute 7 gives 1147.
    int randomMinute(Rng& r)
    {
        static const std::vector<int> w = HourWeights;
        return r.weighted(w) * 60 + r.range(0, 59);
    }
    // One BulkInsert per table; finish is called before the count is read, and the count goes both
    // into the result and to the progress output.
    void load(const QString& table, const QStringList& fields, const std::function<void(BulkInsert&)>& fill)
    {
        BulkInsert bi(m_db, table, fields);
        fill(bi);
        bi.finish();
        m_result.rows.emplace_back(table, bi.count());
        say(QStringLiteral("  %1: %2").arg(table).arg(bi.count()));
    }

    void makeMembers();
    void makeRegistrations();
    void makeVisits();
    void makeSales();
    void makeTickets();
    void makeLockers();
    void makeAccounts();
    void addPettyEntries(Rng& r);
    void summarise();
    void writeAll();

    Database& m_db;
    DemoOptions m_o;
    std::function<void(const QString&)> m_progress;
    QDate m_today, m_first;
    int m_days = 0;
    std::vector<QString> m_dayText, m_monthText, m_weekName, m_timeText;
    std::vector<int> m_weekday, m_weekMask;
    // Digits of a member number; makeMembers widens it for large member counts.
    int m_width = 5;

    std::vector<Member> m_members;
    std::vector<Reg> m_regs;
    std::vector<VisitRec> m_visits;
    std::vector<CouponSale> m_coupons;
    std::vector<Sale> m_sales;
    std::vector<Ticket> m_tickets;
    std::vector<LockerUse> m_lockerUses;
    std::vector<int> m_lockerHolder[2];  // member per locker (index 0 = locker 1), -1 free
    // The (start, end) day indexes of each current rental, by locker number minus one.
    std::vector<std::pair<int, int>> m_lockerDates[2];
    std::vector<double> m_lockerPay[2], m_lockerPrePay[2];
    std::vector<AccountRow> m_account;
    std::vector<QString> m_trainerNo, m_trainerName;
    std::vector<double> m_trainerPay;
    DemoResult m_result;
    QElapsedTimer m_timer;
};

void Generator::makeMembers()
{
    const qint64 n = m_o.members;
    // At least five digits, more when the member count needs them; e.g. 123456 members give width
    // 6 and numbers from 000001.
    m_width = std::max(5, static_cast<int>(QString::number(n).size()));
    Rng r(m_o.seed, SJoin);
    std::vector<int> joins(static_cast<std::size_t>(n));
    for (auto& j : joins)
        j = static_cast<int>(r.below(static_cast<quint64>(m_days)));
    // Join days are drawn first and sorted, so member number order follows joining order and
    // member 1 joined first.
    std::sort(joins.begin(), joins.end());  // member numbers follow the joining order
    m_members.resize(static_cast<std::size_t>(n));
    for (qint64 i = 0; i < n; ++i) {
        const Person p = makePerson(m_o.seed, static_cast<quint64>(i), m_today);
        Member& m = m_members[static_cast<std::size_t>(i)];
        m.gono = QString::number(i + 1).rightJustified(m_width, QLatin1Char('0'));
        m.name = p.name;
        m.kind = p.kind;
        m.male = p.sex == QStringLiteral("남");
        m.join = joins[static_cast<std::size_t>(i)];
        m.lastDay = m.join;
        // Drawn from the SJoin stream after the join days, so changing the member count changes
        // every member's activity.
        m.activity = 1 + static_cast<int>(r.below(4)) + (r.chance(20) ? static_cast<int>(r.below(8)) : 0);
    }
    // Every kind of detail needs someone to carry it.
    if (n > 0 && m_o.registrations > 0
        && std::none_of(m_members.begin(), m_members.end(), [](const Member& m) { return m.kind == Period; }))
        m_members.front().kind = Period;
    // With visits requested and no coupon member, the last member becomes one, except when it is
    // the only member and registrations are requested too. In that case it stays Period so that
    // makeRegistrations still has someone.
    if (n > 0 && m_o.visits > 0
        && std::none_of(m_members.begin(), m_members.end(), [](const Member& m) { return m.kind == Coupon; }))
        m_members.back().kind = m_members.size() > 1 || m_o.registrations == 0 ? Coupon : Period;
}

void Generator::makeRegistrations()
{
    Rng r(m_o.seed, SRegistry);
    std::vector<int> period;
    for (int i = 0; i < static_cast<int>(m_members.size()); ++i)
        if (m_members[i].kind == Period)
            period.push_back(i);
    std::vector<int> count(m_members.size(), 0);
    // Each registration goes to a random period member. period is never empty here, because
    // DemoCheckOptions demands members for registrations and makeMembers then keeps a Period
    // member.
    for (qint64 k = 0; k < m_o.registrations; ++k)
        ++count[period[r.below(period.size())]];
    static const std::vector<int> programWeights = weightsOf(Programs);
    for (int i : period) {
        Member& m = m_members[i];
        std::vector<int> days;
        for (int k = 0; k < count[i]; ++k)
            days.push_back(k == 0 ? m.join : m.join + static_cast<int>(r.below(static_cast<quint64>(m_days - m.join))));
        std::sort(days.begin(), days.end());
        for (int day : days) {
            Reg g{};
            g.member = i;
            g.day = day;
            g.minute = randomMinute(r);
            g.program = r.weighted(programWeights);
            g.trainer = r.chance(70) ? static_cast<int>(r.below(TrainerCount)) : -1;
            // 30 in 100 registrations start 1 to 7 days after the sale.
            g.start = day + (r.chance(30) ? r.range(1, 7) : 0);
            const ProgramDef& pd = Programs[g.program];
            // The period ends the day before the same date the given months later;
            // QDate::addMonths clamps to the month's last day, so a start of 2024-01-31 plus one
            // month gives 2024-02-29 and an end of 2024-02-28.
            g.end = dayOf(m_first.addDays(g.start).addMonths(Periods[pd.period]).addDays(-1));
            // 15 in 100 get a 10% discount.
            g.outPay = r.chance(15) ? pd.pay * 0.9 : pd.pay;
            g.inPay = g.outPay;
            // 15 in 100 pay only part, 30% to 80% rounded down to 10000; e.g. 70000 at 3 gives
            // 21000, which becomes 20000, leaving 50000 owed.
            if (r.chance(15))
                g.inPay = std::floor(g.outPay * r.range(3, 8) / 10 / 10000) * 10000;
            g.miPay = g.outPay - g.inPay;
            g.card = r.chance(55);
            m.outPay += g.outPay;
            m.miPay += g.miPay;
            // Days are sorted before this loop, so each member's regs list is in day order.
            m.regs.push_back(static_cast<int>(m_regs.size()));
            m_regs.push_back(g);
        }
    }
}

void Generator::makeVisits()
{
    // share only places the top-up visits and r draws the days and coupons, so the two kinds of
    // draws do not shift each other.
    Rng share(m_o.seed, SVisitShare);
    Rng r(m_o.seed, SVisit);
    const int n = static_cast<int>(m_members.size());
    // One bit per day, 64 to a word; e.g. 1096 days need 18 words.
    const int words = (m_days + 63) / 64;
    // Days on which each member may check in: period members inside a
    // registration and on its weekdays, coupon members any day after joining.
    std::vector<std::vector<quint64>> allowed(n);
    std::vector<qint64> cap(n, 0);
    // With anyDay, every day from joining on is allowed. Otherwise only the days inside each
    // registration that fall on its program's weekdays are allowed, clipped to the last day.
    // Overlapping registrations set the same bit, so cap counts distinct days.
    auto fillPeriodDays = [&](int i, bool anyDay) {
        auto& bits = allowed[i];
        bits.assign(words, 0);
        const Member& m = m_members[i];
        if (anyDay) {
            for (int d = m.join; d < m_days; ++d)
                bits[d / 64] |= 1ull << (d % 64);
        } else {
            for (int gi : m.regs) {
                const Reg& g = m_regs[gi];
                const int mask = m_weekMask[Programs[g.program].week];
                for (int d = g.start; d <= std::min(g.end, m_days - 1); ++d)
                    if (mask & (1 << m_weekday[d]))
                        bits[d / 64] |= 1ull << (d % 64);
            }
        }
        qint64 c = 0;
        for (quint64 w : bits)
            c += __builtin_popcountll(w);
        cap[i] = c;
    };
    qint64 total = 0;
    for (int i = 0; i < n; ++i) {
        // General members keep a cap of 0 and get no visits; coupon members may come on any day
        // from joining, which needs no bitset.
        if (m_members[i].kind == Period)
            fillPeriodDays(i, false);
        else if (m_members[i].kind == Coupon)
            cap[i] = m_days - m_members[i].join;
        total += cap[i];
    }
    if (total < m_o.visits) {
        // Not enough registered days for the requested visits: let period
        // members come on any day after joining.
        total = 0;
        for (int i = 0; i < n; ++i) {
            if (m_members[i].kind == Period)
                fillPeriodDays(i, true);
            total += cap[i];
        }
    }
    if (total < m_o.visits) {
        // Still short: general members become coupon members and come too.
        for (int i = 0; i < n; ++i) {
            if (m_members[i].kind != General)
                continue;
            m_members[i].kind = Coupon;
            cap[i] = m_days - m_members[i].join;
            total += cap[i];
        }
    }
    // All members are already allowed every day after joining, so no larger cap exists for these
    // options.
    if (total < m_o.visits)
        throw std::invalid_argument("too many visits for the members and years requested");

    // Share the visits by activity and room, then top up randomly.
    std::vector<qint64> count(n, 0);
    // Members share the visits in proportion to cap times activity; e.g. 20000 visits, a cap of
    // 300 with activity 2 and a weight total of 600000 give 20 visits.
    double weightSum = 0;
    for (int i = 0; i < n; ++i)
        weightSum += static_cast<double>(cap[i]) * m_members[i].activity;
    qint64 given = 0;
    // weightSum is zero only when every cap is zero, and then the checks above let only zero
    // visits through.
    for (int i = 0; i < n && weightSum > 0; ++i) {
        const double share_ = static_cast<double>(m_o.visits) * static_cast<double>(cap[i]) * m_members[i].activity / weightSum;
        count[i] = std::min<qint64>(cap[i], static_cast<qint64>(share_));
        given += count[i];
    }
    std::vector<int> room;
    for (int i = 0; i < n; ++i)
        if (count[i] < cap[i])
            room.push_back(i);
    // Each remaining visit goes to a random member with room left, and a member whose count
    // reaches its cap is swapped out of room. The loop ends because the caps add up to at least
    // the requested visits.
    while (given < m_o.visits) {
        const std::size_t k = share.below(room.size());
        const int i = room[k];
        ++count[i];
        ++given;
        if (count[i] >= cap[i]) {
            room[k] = room.back();
            room.pop_back();
        }
    }

    m_visits.reserve(static_cast<std::size_t>(m_o.visits));
    static const std::vector<int> couponWeights = weightsOf(Coupons);
    std::vector<int> pool;
    for (int i = 0; i < n; ++i) {
        Member& m = m_members[i];
        if (m.kind == General)
            continue;
        pool.clear();
        // The pool holds exactly cap[i] days in both cases, so count[i] never exceeds the pool.
        if (m.kind == Period) {
            for (int d = 0; d < m_days; ++d)
                if (allowed[i][d / 64] & (1ull << (d % 64)))
                    pool.push_back(d);
        } else {
            for (int d = m.join; d < m_days; ++d)
                pool.push_back(d);
        }
        const qint64 k = count[i];
        // Each step swaps a random not-yet-chosen day into place j, so the first k entries are k
        // distinct days.
        for (qint64 j = 0; j < k; ++j) {  // partial Fisher-Yates
            const std::size_t pick = static_cast<std::size_t>(j) + r.below(pool.size() - static_cast<std::size_t>(j));
            std::swap(pool[static_cast<std::size_t>(j)], pool[pick]);
        }
        std::vector<int> days(pool.begin(), pool.begin() + k);
        std::sort(days.begin(), days.end());
        // Coupon members buy a coupon whenever none is usable at the door.
        int expire = -1;
        // When the coupons held have expired, the remaining uses restart at the new coupon's
        // count; otherwise they add up. E.g. 3 uses left on a valid coupon plus a 10-use coupon
        // give 13.
        auto buy = [&](int day, int minute) {
            CouponSale c{};
            c.member = i;
            c.day = day;
            c.minute = minute;
            c.kind = r.weighted(couponWeights);
            c.card = r.chance(50);
            const CouponDef& cd = Coupons[c.kind];
            // The expiry is the same day the coupon's months later, with no day taken off.
            c.expire = dayOf(m_first.addDays(day).addMonths(cd.months));
            if (expire >= 0 && expire < day)
                m.jancount = cd.uses;  // the uses of expired coupons are dropped
            else
                m.jancount += cd.uses;
            expire = std::max(expire, c.expire);
            m.outcount += cd.uses;
            m.outPay += cd.pay;
            m_coupons.push_back(c);
        };
        for (int d : days) {
            const int minute = randomMinute(r);
            // A coupon is bought 1 to 5 minutes before the visit, but never before midnight,
            // whenever no use is left or the last expiry has passed.
            if (m.kind == Coupon && (m.jancount <= 0 || expire < d))
                buy(d, std::max(0, minute - r.range(1, 5)));
            if (m.kind == Coupon)
                m.jancount -= 1;
            m_visits.push_back({d, minute, i});
            m.incount += 1;
            m.lastDay = std::max(m.lastDay, d);
        }
        // A coupon member with no visits still buys one coupon on the join day, so every coupon
        // member has a coupon sale and an expiry date.
        if (m.kind == Coupon && days.empty())
            buy(m.join, randomMinute(r));
        if (m.kind == Coupon)
            m.expireDate = dayText(expire);
    }
    // Ties on day and minute are ordered by member, and one member never has two visits on a day,
    // so the order is fully fixed.
    std::sort(m_visits.begin(), m_visits.end(), [](const VisitRec& a, const VisitRec& b) {
        if (a.day != b.day)
            return a.day < b.day;
        if (a.minute != b.minute)
            return a.minute < b.minute;
        return a.member < b.member;
    });
    sortByTime(m_coupons);
}

void Generator::makeSales()
{
    Rng r(m_o.seed, SSales);
    const int n = static_cast<int>(m_members.size());
    // DemoCheckOptions allows sales only with members, so no sales are lost here.
    if (n == 0)
        return;
    // General members buy most: their check-in key opens the sale window.
    std::vector<qint64> cum(n);
    qint64 acc = 0;
    for (int i = 0; i < n; ++i) {
        acc += m_members[i].kind == General ? 3 : 1;
        cum[i] = acc;
    }
    std::vector<int> count(n, 0);
    for (qint64 k = 0; k < m_o.sales; ++k) {
        const qint64 x = static_cast<qint64>(r.below(static_cast<quint64>(acc)));
        ++count[std::upper_bound(cum.begin(), cum.end(), x) - cum.begin()];
    }
    static const std::vector<int> productWeights = weightsOf(Products);
    for (int i = 0; i < n; ++i) {
        if (count[i] == 0)
            continue;
        Member& m = m_members[i];
        std::vector<std::pair<int, int>> moments;
        for (int k = 0; k < count[i]; ++k)
            moments.emplace_back(m.join + static_cast<int>(r.below(static_cast<quint64>(m_days - m.join))), randomMinute(r));
        std::sort(moments.begin(), moments.end());
        // Registration debts are added as the sales reach their days; m.regs is in day order, so
        // nextReg only moves forward.
        double owed = 0;  // outstanding from sales and from registrations so far
        std::size_t nextReg = 0;
        for (const auto& [day, minute] : moments) {
            while (nextReg < m.regs.size() && m_regs[m.regs[nextReg]].day <= day)
                owed += m_regs[m.regs[nextReg++]].miPay;
            Sale s{};
            s.member = i;
            s.day = day;
            s.minute = minute;
            // With money owed, 60 in 100 moments are a payment that settles all of it instead of a
            // purchase.
            if (owed > 0 && r.chance(60)) {
                s.payment = true;
                s.product = -1;
                s.inPay = owed;
                s.payKind = r.chance(50) ? 1 : 0;
                owed = 0;
                m.miPay -= s.inPay;
                m.lastDay = std::max(m.lastDay, day);
            } else {
                s.product = r.weighted(productWeights);
                const PricedDef& pd = Products[s.product];
                s.danga = pd.pay;
                // Items under 10000 are sometimes bought two or three at a time.
                s.su = pd.pay < 10000 && r.chance(25) ? r.range(2, 3) : 1;
                s.outPay = s.danga * s.su;
                // Paid from points 15% of the time when the bonus covers it; the negative point
                // spends the bonus.
                if (m.bonus >= s.outPay && r.chance(15)) {
                    s.payKind = 2;
                    s.inPay = s.outPay;
                    s.point = -s.inPay;
                } else {
                    s.payKind = r.chance(55) ? 0 : 1;
                    s.inPay = s.outPay;
                    // 10 in 100 purchases of 10000 or more are paid half, rounded down to 1000;
                    // e.g. 15000 leaves 7500, paid as 7000 with 8000 owed.
                    if (s.outPay >= 10000 && r.chance(10))
                        s.inPay = std::floor(s.outPay / 2 / 1000) * 1000;
                    // 3% back on cash and 1% on card, the same rates run writes to Setup; e.g.
                    // 7000 in cash earns 210.
                    s.point = s.inPay * (s.payKind == 0 ? 3 : 1) / 100;
                }
                s.miPay = s.outPay - s.inPay;
                owed += s.miPay;
                m.outPay += s.outPay;
                m.miPay += s.miPay;
            }
            // Payment rows carry a point of zero from the zeroed Sale, so only purchases change
            // the bonus.
            m.bonus += s.point;
            m_sales.push_back(s);
        }
    }
    sortByTime(m_sales);
}

void Generator::makeTickets()
{
    Rng r(m_o.seed, STicket);
    // One ticket row per 25 requested visits, rounded down; e.g. 20000 visits give 800 rows.
    const qint64 count = m_o.visits / 25;
    static const std::vector<int> w = weightsOf(Tickets);
    for (qint64 k = 0; k < count; ++k) {
        Ticket t{};
        t.day = static_cast<int>(r.below(static_cast<quint64>(m_days)));
        t.minute = randomMinute(r);
        t.kind = r.weighted(w);
        t.su = r.chance(80) ? 1 : r.range(2, 4);
        m_tickets.push_back(t);
    }
    sortByTime(m_tickets);
}

// Runs after makeRegistrations and before makeLockers, which reads the period texts set here.
void Generator::summarise()
{
    const QString todayText = DateText(m_today);
    for (Member& m : m_members) {
        if (m.kind != Period || m.regs.empty())
            continue;
        // The member's period as it was set when the latest registration was saved.
        const Reg& latest = m_regs[m.regs.back()];
        QString start, end;
        for (int gi : m.regs) {
            const Reg& g = m_regs[gi];
            if (g.end < latest.day)
                continue;
            const QString s = dayText(g.start), e = dayText(g.end);
            if (start.isEmpty() || s < start)
                start = s;
            if (end.isEmpty() || e > end)
                end = e;
        }
        m.startDate = start;
        m.endDate = end;
        m.startTime = QStringLiteral("00:00");
        m.endTime = QStringLiteral("24:00");
        // Written as the text "True" or "False" according to whether today lies inside the period.
        m.status = start <= todayText && todayText <= end ? QStringLiteral("True") : QStringLiteral("False");
        m.trainer = latest.trainer;
    }
}

void Generator::makeLockers()
{
    Rng r(m_o.seed, SLocker);
    const QString todayText = DateText(m_today);
    for (int side = 0; side < 2; ++side) {
        // Every locker starts free with no dates or payments.
        m_lockerHolder[side].assign(LockersPerSide, -1);
        m_lockerDates[side].assign(LockersPerSide, {0, 0});
        m_lockerPay[side].assign(LockersPerSide, 0);
        m_lockerPrePay[side].assign(LockersPerSide, 0);
    }
    std::vector<int> order[2];
    // A Fisher-Yates shuffle of the numbers 1..LockersPerSide per side; current rentals take
    // numbers in this order, so no locker goes to two members.
    for (int side = 0; side < 2; ++side) {
        for (int k = 1; k <= LockersPerSide; ++k)
            order[side].push_back(k);
        for (int k = LockersPerSide - 1; k > 0; --k)
            std::swap(order[side][k], order[side][r.below(static_cast<quint64>(k + 1))]);
    }
    int used[2] = {0, 0};
    for (int i = 0; i < static_cast<int>(m_members.size()); ++i) {
        Member& m = m_members[i];
        if (m.kind != Period || m.regs.empty())
            continue;
        const Reg& first = m_regs[m.regs.front()];
        // An earlier rental, taken back with its deposit refunded.
        if (first.end < m_days - 1 && r.chance(15)) {
            LockerUse u{};
            u.day = first.day;
            u.minute = first.minute + 1;
            u.lockerNo = r.range(1, LockersPerSide);
            u.member = i;
            u.sDate = first.start;
            u.eDate = first.end;
            // 10000 per month of the program's period; e.g. a 3-month program costs 30000.
            u.pay = 10000.0 * Periods[Programs[first.program].period];
            u.prePay = 10000;
            m_lockerUses.push_back(u);
            u.refund = true;
            u.day = first.end;
            u.minute = randomMinute(r);
            u.pay = 0;
            u.prePay = -10000;
            m_lockerUses.push_back(u);
        }
        // A current rental for the current period.
        if (!(m.endDate >= todayText && m.startDate != QStringLiteral(" ")) || !r.chance(35))
            continue;
        // Men use side 0 (table Raca) and women side 1 (Raca1); a member is skipped once their
        // side has no free locker.
        const int side = m.male ? 0 : 1;
        if (used[side] >= LockersPerSide)
            continue;
        const int no = order[side][used[side]++];
        const Reg& latest = m_regs[m.regs.back()];
        int s = dayOf(DateFromText(m.startDate));
        int e = dayOf(DateFromText(m.endDate));
        // 5 in 100 current rentals have already run out 1 to 20 days before the last day, starting
        // at least 30 days before their end.
        if (r.chance(5)) {  // left expired at the desk
            e = m_days - 1 - r.range(1, 20);
            s = std::min(s, e - 30);
        }
        // 10000 per 30 days, rounded to the nearest month and at least one; e.g. e - s = 89 gives
        // (89 + 15) / 30 = 3, so 30000.
        const double pay = 10000.0 * std::max(1, (e - s + 15) / 30);
        const double prePay = r.chance(70) ? 10000 : 0;
        m_lockerHolder[side][no - 1] = i;
        m_lockerDates[side][no - 1] = {s, e};
        m_lockerPay[side][no - 1] = pay;
        m_lockerPrePay[side][no - 1] = prePay;
        m.racaNo = QString::number(no);
        LockerUse u{};
        u.day = std::clamp(latest.day, 0, m_days - 1);
        // A registration at 23:59 gives minute 1440, which the clamp below brings back to 1439.
        u.minute = latest.minute + 1;
        u.lockerNo = no;
        u.member = i;
        u.sDate = s;
        u.eDate = e;
        u.pay = pay;
        u.prePay = prePay;
        m_lockerUses.push_back(u);
    }
    for (auto& u : m_lockerUses)
        u.minute = std::min(u.minute, 24 * 60 - 1);
    sortByTime(m_lockerUses);
}

void Generator::makeAccounts()
{
    Rng r(m_o.seed, SAccount);
    // Per-day income totals; every day index used here is below m_days, which the lockers check
    // explicitly.
    std::vector<double> fees(m_days, 0), goods(m_days, 0), tickets(m_days, 0), lockers(m_days, 0);
    // Only the amount paid at registration counts; debts enter as sale payments when they are
    // collected.
    for (const Reg& g : m_regs)
        fees[g.day] += g.inPay;
    for (const CouponSale& c : m_coupons)
        fees[c.day] += Coupons[c.kind].pay;
    // Purchases paid with points bring no money in; debt payments do count.
    for (const Sale& s : m_sales)
        if (s.payKind != 2)
            goods[s.day] += s.inPay;
    for (const Ticket& t : m_tickets)
        tickets[t.day] += Tickets[t.kind].pay * t.su;
    for (const LockerUse& u : m_lockerUses)
        if (!u.refund && u.day < m_days)
            lockers[u.day] += u.pay;
    double income = 0;
    for (int d = 0; d < m_days; ++d)
        income += fees[d] + goods[d] + tickets[d] + lockers[d];
    // Income is spread over months of 30.4 days, at least one; e.g. 1096 days give about 36
    // months.
    const double months = std::max(1.0, m_days / 30.4);
    const double monthly = income / months;
    // Rounds to the nearest 10000, never below 10000; e.g. 1234567 gives 1230000 and 4000 gives
    // 10000.
    auto round10k = [](double v) { return std::max(10000.0, std::round(v / 10000) * 10000); };

    // The opening balance goes on day 0 before anything else, so the running balance in writeAll
    // starts from it.
    m_account.push_back({0, 4, QStringLiteral("전기 이월"), 20000000, 0});
    for (int d = 0; d < m_days; ++d) {
        const QDate date = m_first.addDays(d);
        // Costs are set as shares of average monthly income: rent on the 1st, leaflets sometimes
        // on the 5th, utilities on the 15th and salaries on the 25th. Days are walked in order, so
        // m_account stays sorted by day.
        if (date.day() == 1)
            m_account.push_back({d, 6, date.toString(QStringLiteral("M월 임대료")), 0, round10k(monthly * 0.15)});
        if (fees[d] > 0)
            m_account.push_back({d, 0, QStringLiteral("회원 등록비 및 쿠폰"), fees[d], 0});
        if (goods[d] > 0)
            m_account.push_back({d, 1, QStringLiteral("상품 판매 및 미수 입금"), goods[d], 0});
        if (tickets[d] > 0)
            m_account.push_back({d, 2, QStringLiteral("일일 입장료"), tickets[d], 0});
        if (lockers[d] > 0)
            m_account.push_back({d, 3, QStringLiteral("라카 대여료"), lockers[d], 0});
        if (date.day() == 5 && r.chance(50))
            m_account.push_back({d, 11, QStringLiteral("전단지 인쇄"), 0, round10k(monthly * r.range(2, 5) / 100)});
        if (date.day() == 15) {
            m_account.push_back({d, 7, date.toString(QStringLiteral("M월 전기요금")), 0, round10k(monthly * r.range(4, 7) / 100)});
            m_account.push_back({d, 8, date.toString(QStringLiteral("M월 수도요금")), 0, round10k(monthly * r.range(1, 3) / 100)});
        }
        if (date.day() == 25)
            m_account.push_back({d, 5, date.toString(QStringLiteral("M월 직원 급여")), 0, round10k(monthly * 0.35)});
        if (r.chance(12))
            m_account.push_back({d, 9, QStringLiteral("세제 및 소모품 구입"), 0, r.range(3, 25) * 10000.0});
        if (r.chance(2))
            m_account.push_back({d, 10, QStringLiteral("운동기구 수리"), 0, r.range(10, 80) * 10000.0});
    }
    addPettyEntries(r);
}

// Tops the book up to the asked number of rows with small entries spread over
// the days (more on busy days), each day's after its own entries.
void Generator::addPettyEntries(Rng& r)
{
    // Nothing is added when the fixed entries already reach the requested number.
    const qint64 extra = m_o.cashBook - static_cast<qint64>(m_account.size());
    if (extra <= 0 || m_days <= 0)
        return;
    // Half of the rows evenly, the rest by the weekday (quieter weekends).
    std::vector<quint64> reach(static_cast<std::size_t>(m_days));  // cumulative day weights
    quint64 sum = 0;
    for (int d = 0; d < m_days; ++d)
        reach[d] = sum += m_weekday[d] == 0 ? 2 : m_weekday[d] == 6 ? 3 : 4;  // 0 = Sunday
    const std::vector<int> kindWeights = weightsOf(PettyEntries);
    // Half the extra rows are split evenly with the remainder dropped; e.g. 99000 extra rows over
    // 1096 days give 45 a day (49320), and the other 49680 are placed by weight.
    const qint64 even = extra / 2 / m_days;
    std::vector<int> perDay(static_cast<std::size_t>(m_days), static_cast<int>(even));
    for (qint64 i = even * m_days; i < extra; ++i)
        ++perDay[std::upper_bound(reach.begin(), reach.end(), r.below(sum)) - reach.begin()];
    std::vector<AccountRow> all;
    all.reserve(static_cast<std::size_t>(m_o.cashBook));
    std::size_t next = 0;
    for (int d = 0; d < m_days; ++d) {
        // Relies on m_account being in day order: each day's fixed entries come first, then its
        // petty ones.
        while (next < m_account.size() && m_account[next].day == d)
            all.push_back(std::move(m_account[next++]));
        for (int i = 0; i < perDay[d]; ++i) {
            const PettyDef& p = PettyEntries[r.weighted(kindWeights)];
            const double amount = r.range(p.low, p.high) * 1000.0;
            const bool income = Accounts[p.account].income;
            all.push_back({d, p.account, S(p.text), income ? amount : 0, income ? 0 : amount});
        }
    }
    // Picks up any fixed entries not yet moved.
    while (next < m_account.size())
        all.push_back(std::move(m_account[next++]));
    m_account = std::move(all);
}

void Generator::writeAll()
{
    // Indexed by Kind.
    const QString gubunLabel[3] = {QStringLiteral("기간회원"), QStringLiteral("쿠폰회원"), QStringLiteral("일반회원")};
    const QString cash = QStringLiteral("현금"), card = QStringLiteral("신용카드"), points = QStringLiteral("적립금");
    // Indexed by Sale.payKind; registrations and coupons use only cash and card.
    const QString payKinds[3] = {cash, card, points};
    auto str = [](const char* s) { return QString::fromLatin1(s); };
    // Empty texts become null string values rather than empty strings.
    auto nullIfEmpty = [](const QString& s) { return s.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s); };

    load(QStringLiteral("Gubun"), {QStringLiteral("GubunCode"), QStringLiteral("Gubun")}, [&](BulkInsert& b) {
        for (const auto& g : Gubuns)
            b.add({str(g.code), S(g.name)});
    });
    load(QStringLiteral("Daesang"), {QStringLiteral("DaesangCode"), QStringLiteral("Daesang")}, [&](BulkInsert& b) {
        for (const auto& g : Daesangs)
            b.add({str(g.code), S(g.name)});
    });
    load(QStringLiteral("ProramTime"), {QStringLiteral("TimeCode"), QStringLiteral("ProgramTime")}, [&](BulkInsert& b) {
        for (int i = 0; i < 4; ++i)
            b.add({QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0')), Periods[i]});
    });
    load(QStringLiteral("Week"), {QStringLiteral("WeekCode"), QStringLiteral("Week")}, [&](BulkInsert& b) {
        for (const auto& w : Weeks)
            b.add({str(w.code), S(w.text)});
    });
    // The same codes the ProramTime rows above receive.
    const QString timeCode[4] = {QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0003"), QStringLiteral("0004")};
    load(QStringLiteral("Program"),
         {QStringLiteral("ProgramCode"), QStringLiteral("ProgramName"), QStringLiteral("GubunCode"), QStringLiteral("Gubun"),
          QStringLiteral("WeekCode"), QStringLiteral("Week"), QStringLiteral("TimeCode"), QStringLiteral("ProgramTime"),
          QStringLiteral("DaesangCode"), QStringLiteral("Daesang"), QStringLiteral("Pay")},
         [&](BulkInsert& b) {
             for (const auto& p : Programs)
                 b.add({str(p.code), S(p.name), str(Gubuns[p.gubun].code), S(Gubuns[p.gubun].name), str(Weeks[p.week].code),
                        S(Weeks[p.week].text), timeCode[p.period], Periods[p.period], str(Daesangs[p.daesang].code),
                        S(Daesangs[p.daesang].name), p.pay});
         });
    load(QStringLiteral("Program2"), {QStringLiteral("ProgramCode"), QStringLiteral("ProgramName"), QStringLiteral("Pay")},
         [&](BulkInsert& b) {
             for (const auto& t : Tickets)
                 b.add({str(t.code), S(t.name), t.pay});
         });
    load(QStringLiteral("SangMast"), {QStringLiteral("SangCode"), QStringLiteral("SangPumName"), QStringLiteral("Pay")},
         [&](BulkInsert& b) {
             for (const auto& p : Products)
                 b.add({str(p.code), S(p.name), p.pay});
         });
    load(QStringLiteral("GAEJUNG"), {QStringLiteral("GaejungCode"), QStringLiteral("GaejungName"), QStringLiteral("InorOut")},
         [&](BulkInsert& b) {
             for (const auto& a : Accounts)
                 b.add({str(a.code), S(a.name), a.income ? QStringLiteral("수입") : QStringLiteral("지출")});
         });
    load(QStringLiteral("DamDang"),
         {QStringLiteral("DamdangNo"), QStringLiteral("DamdangName"), QStringLiteral("Tel1"), QStringLiteral("Tel2"),
          QStringLiteral("Tel3"), QStringLiteral("Juno"), QStringLiteral("BirthDay"), QStringLiteral("Em"),
          QStringLiteral("yBirthDay"), QStringLiteral("Post1"), QStringLiteral("Juso1"), QStringLiteral("Juso2"),
          QStringLiteral("Pay")},
         [&](BulkInsert& b) {
             Rng r(m_o.seed, SStaff);
             for (int t = 0; t < TrainerCount; ++t) {
                 // Trainers are made from an altered seed and are never teenagers, so they differ
                 // from the members with the same index. m_trainerNo and m_trainerName are filled
                 // here, so DamDang must load before GoMast and Registry.
                 const Person p = makePerson(m_o.seed ^ 0x5A5A5A5Aull, static_cast<quint64>(t), m_today, true);
                 const QString code = QStringLiteral("%1").arg(t + 1, 4, 10, QLatin1Char('0'));
                 // Salaries come from the SStaff stream, 2,300,000 to 3,500,000 in steps of
                 // 100000.
                 const double pay = r.range(23, 35) * 100000.0;
                 m_trainerNo.push_back(code);
                 m_trainerName.push_back(p.name);
                 m_trainerPay.push_back(pay);
                 b.add({code, p.name, p.handPhone, nullIfEmpty(p.tel1), QVariant(QMetaType::fromType<QString>()), p.juno,
                        p.birthDay, p.bEm, p.yBirthDay, p.post1, p.juso11, p.juso12, pay});
             }
         });
    load(QStringLiteral("User"),
         {QStringLiteral("Sangho"), QStringLiteral("SaNo"), QStringLiteral("Uptae"), QStringLiteral("Jongmok"),
          QStringLiteral("Name"), QStringLiteral("Post"), QStringLiteral("Juso1"), QStringLiteral("Juso2"),
          QStringLiteral("Juso"), QStringLiteral("Tel"), QStringLiteral("Fax")},
         [&](BulkInsert& b) {
             b.add({QStringLiteral("비고런트 피트니스"), QStringLiteral("214-86-51234"), QStringLiteral("서비스"),
                    QStringLiteral("체력단련장"), QStringLiteral("김태호"), QStringLiteral("06236"),
                    QStringLiteral("서울특별시 강남구 역삼동"), QStringLiteral("823-5 비고런트빌딩 3층"),
                    QStringLiteral("서울 강남구 역삼동"), QStringLiteral("02-555-1234"), QStringLiteral("02-555-1235")});
         });

    say(QStringLiteral("members"));
    const QString none = QStringLiteral(" ");
    load(QStringLiteral("GoMast"),
         {QStringLiteral("Gono"),      QStringLiteral("DamdangNo"),  QStringLiteral("DamdangName"), QStringLiteral("Name"),
          QStringLiteral("NameEng"),   QStringLiteral("Gubun"),      QStringLiteral("Juno"),        QStringLiteral("BirthDay"),
          QStringLiteral("bEm"),       QStringLiteral("yBirthDay"),  QStringLiteral("Sex"),         QStringLiteral("Nai"),
          QStringLiteral("Post1"),     QStringLiteral("Juso11"),     QStringLiteral("Juso12"),      QStringLiteral("Tel1"),
          QStringLiteral("HandPhone"), QStringLiteral("Post2"),      QStringLiteral("Juso21"),      QStringLiteral("Juso22"),
          QStringLiteral("Jikup"),     QStringLiteral("Company"),    QStringLiteral("Jikwi"),       QStringLiteral("Buseo"),
          QStringLiteral("Tel2"),      QStringLiteral("Fax"),        QStringLiteral("Chuimi"),      QStringLiteral("Email"),
          QStringLiteral("Incount"),   QStringLiteral("Outcount"),   QStringLiteral("Jancount"),    QStringLiteral("OutPay"),
          QStringLiteral("MiPay"),     QStringLiteral("TotalPay"),   QStringLiteral("BonusJanPay"), QStringLiteral("FirstDate"),
          QStringLiteral("LastDate"),  QStringLiteral("StartDate"),  QStringLiteral("EndDate"),     QStringLiteral("StartTime"),
          QStringLiteral("ExpireDate"), QStringLiteral("EndTime"),   QStringLiteral("Dmyn"),        QStringLiteral("Dmto"),
          QStringLiteral("RacaNo"),    QStringLiteral("RacaStart"),  QStringLiteral("RacaEnd"),     QStringLiteral("Cloth"),
          QStringLiteral("Status"),    QStringLiteral("imgpath"),    QStringLiteral("Memo")},
         [&](BulkInsert& b) {
             for (std::size_t i = 0; i < m_members.size(); ++i) {
                 const Member& m = m_members[i];
                 // Rebuilt from the same seed and index as in makeMembers, so the details match
                 // the name and kind stored in the Member.
                 const Person p = makePerson(m_o.seed, i, m_today);
                 const bool hasTrainer = m.trainer >= 0;
                 // TotalPay is written with the same value as OutPay, and FirstDate is the join
                 // day.
                 b.add({m.gono,
                        hasTrainer ? QVariant(m_trainerNo[m.trainer]) : nullIfEmpty({}),
                        hasTrainer ? QVariant(m_trainerName[m.trainer]) : nullIfEmpty({}),
                        m.name, p.nameEng, gubunLabel[m.kind], p.juno, p.birthDay, p.bEm, p.yBirthDay,
                        p.sex, static_cast<double>(p.nai), p.post1, p.juso11, p.juso12, nullIfEmpty(p.tel1), p.handPhone,
                        nullIfEmpty(p.post2), nullIfEmpty(p.juso21), nullIfEmpty(p.juso22), nullIfEmpty(p.jikup),
                        nullIfEmpty(p.company), nullIfEmpty(p.jikwi), nullIfEmpty(p.buseo), nullIfEmpty(p.tel2),
                        nullIfEmpty(p.fax), nullIfEmpty(p.chuimi), nullIfEmpty(p.email), m.incount, m.outcount,
                        m.jancount, m.outPay, m.miPay, m.outPay, m.bonus, dayText(m.join), dayText(m.lastDay),
                        m.startDate.isEmpty() ? none : m.startDate, m.endDate.isEmpty() ? none : m.endDate,
                        nullIfEmpty(m.startTime), nullIfEmpty(m.expireDate), nullIfEmpty(m.endTime), p.dmyn, p.dmto,
                        nullIfEmpty(m.racaNo), nullIfEmpty({}), nullIfEmpty({}), nullIfEmpty(p.cloth), m.status,
                        nullIfEmpty({}), nullIfEmpty(p.memo)});
             }
         });

    say(QStringLiteral("registrations"));
    load(QStringLiteral("Registry"),
         {QStringLiteral("ProgramCode"), QStringLiteral("ProgramName"), QStringLiteral("GDate"), QStringLiteral("GMonth"),
          QStringLiteral("Gono"), QStringLiteral("Name"), QStringLiteral("DamdangNo"), QStringLiteral("DamdangName"),
          QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("StartTime"), QStringLiteral("EndTime"),
          QStringLiteral("Outpay"), QStringLiteral("InPay"), QStringLiteral("MiPay"), QStringLiteral("GubunCode"),
          QStringLiteral("Gubun"), QStringLiteral("WeekCode"), QStringLiteral("Week"), QStringLiteral("TimeCode"),
          QStringLiteral("ProgramTime"), QStringLiteral("DaesangCode"), QStringLiteral("Daesang"), QStringLiteral("PayGubun")},
         [&](BulkInsert& b) {
             // m_regs is grouped by member, so the rows are put in time order through an index
             // list; the stable sort keeps member order for ties.
             std::vector<int> order(m_regs.size());
             for (std::size_t k = 0; k < order.size(); ++k)
                 order[k] = static_cast<int>(k);
             std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
                 return std::pair(m_regs[x].day, m_regs[x].minute) < std::pair(m_regs[y].day, m_regs[y].minute);
             });
             const QString from = QStringLiteral("00:00"), to = QStringLiteral("24:00");
             for (int k : order) {
                 const Reg& g = m_regs[k];
                 const Member& m = m_members[g.member];
                 const ProgramDef& p = Programs[g.program];
                 const bool t = g.trainer >= 0;
                 b.add({str(p.code), S(p.name), dayText(g.day), m_monthText[g.day], m.gono, m.name,
                        t ? QVariant(m_trainerNo[g.trainer]) : nullIfEmpty({}),
                        t ? QVariant(m_trainerName[g.trainer]) : nullIfEmpty({}), dayText(g.start), dayText(g.end), from, to,
                        g.outPay, g.inPay, g.miPay, str(Gubuns[p.gubun].code), S(Gubuns[p.gubun].name),
                        str(Weeks[p.week].code), S(Weeks[p.week].text), timeCode[p.period], Periods[p.period],
                        str(Daesangs[p.daesang].code), S(Daesangs[p.daesang].name), g.card ? card : cash});
             }
         });

    load(QStringLiteral("Inout3"),
         {QStringLiteral("GDate"), QStringLiteral("GMonth"), QStringLiteral("GWeek"), QStringLiteral("GTime"),
          QStringLiteral("Gono"), QStringLiteral("Name"), QStringLiteral("SangPumName"), QStringLiteral("OutPay"),
          QStringLiteral("Cnt"), QStringLiteral("ExpireDate"), QStringLiteral("PayGubun")},
         [&](BulkInsert& b) {
             for (const CouponSale& c : m_coupons) {
                 const Member& m = m_members[c.member];
                 const CouponDef& cd = Coupons[c.kind];
                 b.add({m_dayText[c.day], m_monthText[c.day], m_weekName[c.day], m_timeText[c.minute], m.gono, m.name,
                        S(cd.name), cd.pay, cd.uses, dayText(c.expire), c.card ? card : cash});
             }
         });

    say(QStringLiteral("visits"));
    load(QStringLiteral("Visit"),
         {QStringLiteral("Gono"), QStringLiteral("Name"), QStringLiteral("Incount"), QStringLiteral("InDate"),
          QStringLiteral("InMonth"), QStringLiteral("InTime"), QStringLiteral("InWeek")},
         [&](BulkInsert& b) {
             // Every visit row counts a single check-in.
             const QVariant one(1.0);
             qint64 done = 0;
             for (const VisitRec& v : m_visits) {
                 const Member& m = m_members[v.member];
                 b.add({m.gono, m.name, one, m_dayText[v.day], m_monthText[v.day], m_timeText[v.minute], m_weekName[v.day]});
                 // Progress every 500000 rows, as this is the largest table.
                 if (++done % 500000 == 0)
                     say(QStringLiteral("  Visit %1 / %2").arg(done).arg(m_visits.size()));
             }
         });

    say(QStringLiteral("sales"));
    load(QStringLiteral("Inout"),
         {QStringLiteral("Gjong"), QStringLiteral("GDate"), QStringLiteral("GMonth"), QStringLiteral("GWeek"),
          QStringLiteral("GTime"), QStringLiteral("Gono"), QStringLiteral("Name"), QStringLiteral("SangCode"),
          QStringLiteral("SangPumName"), QStringLiteral("Danga"), QStringLiteral("su"), QStringLiteral("OutPay"),
          QStringLiteral("InPay"), QStringLiteral("MiPay"), QStringLiteral("Point"), QStringLiteral("PayGubun")},
         [&](BulkInsert& b) {
             const QString sale = QStringLiteral("매출"), payment = QStringLiteral("입금");
             const QString paymentText = QStringLiteral("미수금 입금");
             for (const Sale& s : m_sales) {
                 const Member& m = m_members[s.member];
                 // Payment rows carry only the paid amount and points, with no month and no
                 // product code.
                 if (s.payment)
                     b.add({payment, m_dayText[s.day], nullIfEmpty({}), m_weekName[s.day], m_timeText[s.minute], m.gono,
                            m.name, nullIfEmpty({}), paymentText, 0.0, 0.0, 0.0, s.inPay, 0.0, s.point,
                            payKinds[s.payKind]});
                 else
                     b.add({sale, m_dayText[s.day], m_monthText[s.day], m_weekName[s.day], m_timeText[s.minute], m.gono,
                            m.name, str(Products[s.product].code), S(Products[s.product].name), s.danga, s.su, s.outPay,
                            s.inPay, s.miPay, s.point, payKinds[s.payKind]});
             }
         });

    load(QStringLiteral("Inout2"),
         {QStringLiteral("GDate"), QStringLiteral("GMonth"), QStringLiteral("GWeek"), QStringLiteral("GTime"),
          QStringLiteral("SangCode"), QStringLiteral("SangPumName"), QStringLiteral("Danga"), QStringLiteral("su"),
          QStringLiteral("OutPay")},
         [&](BulkInsert& b) {
             for (const Ticket& t : m_tickets) {
                 const PricedDef& k = Tickets[t.kind];
                 b.add({m_dayText[t.day], m_monthText[t.day], m_weekName[t.day], m_timeText[t.minute], str(k.code),
                        S(k.name), k.pay, t.su, k.pay * t.su});
             }
         });

    say(QStringLiteral("lockers"));
    const QStringList lockerFields = {QStringLiteral("RacaNo"), QStringLiteral("Gono"), QStringLiteral("Name"),
                                      QStringLiteral("sDate"),  QStringLiteral("eDate"), QStringLiteral("Pay"),
                                      QStringLiteral("prePay"), QStringLiteral("Status")};
    for (int side = 0; side < 2; ++side) {
        load(side == 0 ? QStringLiteral("Raca") : QStringLiteral("Raca1"), lockerFields, [&](BulkInsert& b) {
            // Every number is written, free ones with no holder, zero amounts and Status false.
            for (int no = 1; no <= LockersPerSide; ++no) {
                const int holder = m_lockerHolder[side][no - 1];
                if (holder < 0) {
                    b.add({no, nullIfEmpty({}), nullIfEmpty({}), nullIfEmpty({}), nullIfEmpty({}), 0.0, 0.0, false});
                } else {
                    const Member& m = m_members[holder];
                    const auto [s, e] = m_lockerDates[side][no - 1];
                    b.add({no, m.gono, m.name, dayText(s), dayText(e), m_lockerPay[side][no - 1],
                           m_lockerPrePay[side][no - 1], true});
                }
            }
        });
    }
    load(QStringLiteral("RacaUsed"),
         {QStringLiteral("Gubun"), QStringLiteral("GDate"), QStringLiteral("GMonth"), QStringLiteral("Gtime"),
          QStringLiteral("RacaNo"), QStringLiteral("Gono"), QStringLiteral("Name"), QStringLiteral("sDate"),
          QStringLiteral("eDate"), QStringLiteral("Pay"), QStringLiteral("prePay")},
         [&](BulkInsert& b) {
             const QString sold = QStringLiteral("판매"), refund = QStringLiteral("환불");
             for (const LockerUse& u : m_lockerUses) {
                 const Member& m = m_members[u.member];
                 b.add({u.refund ? refund : sold, dayText(u.day), dayText(u.day).left(7), m_timeText[u.minute], u.lockerNo,
                        m.gono, m.name, dayText(u.sDate), dayText(u.eDate), u.pay, u.prePay});
             }
         });

    say(QStringLiteral("cash book"));
    load(QStringLiteral("Account"),
         {QStringLiteral("GDate"), QStringLiteral("GaejungCode"), QStringLiteral("GaejungName"), QStringLiteral("InOutText"),
          QStringLiteral("Inpay"), QStringLiteral("Outpay"), QStringLiteral("Janpay")},
         [&](BulkInsert& b) {
             // The balance runs in book order, starting from the opening balance row.
             double balance = 0;
             for (const AccountRow& a : m_account) {
                 balance += a.in - a.out;
                 b.add({m_dayText[a.day], str(Accounts[a.account].code), S(Accounts[a.account].name), fit(a.text, 30), a.in,
                        a.out, balance});
             }
         });
}

// Draws every row in memory first, then writes; the make* order matters because each step reads
// the ones before it.
DemoResult Generator::run()
{
    m_timer.start();
    // Checked again, so GenerateDemoData refuses bad options even when called without cmdDemoData.
    DemoCheckOptions(m_o);

    say(QStringLiteral("generating %1 days from %2 to %3").arg(m_days).arg(DateText(m_first), DateText(m_today)));
    makeMembers();
    say(QStringLiteral("members made"));
    makeRegistrations();
    summarise();
    makeVisits();
    say(QStringLiteral("visits made"));
    makeSales();
    makeTickets();
    makeLockers();
    makeAccounts();

    say(QStringLiteral("writing"));
    // Bulk loading runs without the indexes, and they are rebuilt afterwards from the Schema
    // definitions; tables without one get none.
    for (const QString& t : DemoTables())
        m_db.dropIndexes(t);
    writeAll();

    say(QStringLiteral("indexes"));
    for (const QString& t : DemoTables()) {
        const TableDef* def = Schema::table(t);
        if (!def)
            continue;
        for (const IndexDef& idx : def->indexes)
            m_db.createIndex(*def, idx);
    }

    // Card reads and new member numbers use the width of the numbers written.
    if (m_db.rowCount(QStringLiteral("Setup")) == 0)
        m_db.exec(QStringLiteral("INSERT INTO \"Setup\" (\"Reader\",\"Port\",\"ReadStart\",\"ReadEnd\",\"CashRate\","
                                 "\"CreditRate\",\"IncentRate\",\"BirthChk\",\"MarryChk\",\"BackupDate\",\"BackupChk\","
                                 "\"Printer\",\"Port2\",\"PrinterUse\") VALUES "
                                 "('KBWedge','NONE',1,5,0,0,0,1,1,?,0,'NONE','NONE',0)"),
                  {DateText(m_today)});
    // ReadEnd takes the member-number width; the cash and credit rates match the point percentages
    // used in makeSales.
    m_db.exec(QStringLiteral("UPDATE \"Setup\" SET \"ReadEnd\"=?, \"CashRate\"=3, \"CreditRate\"=1"), {m_width});
    // Refreshes the database's statistics after the bulk load.
    m_db.exec(QStringLiteral("ANALYZE"));

    m_result.gonoWidth = m_width;
    m_result.seconds = static_cast<double>(m_timer.nsecsElapsed()) / 1e9;
    return m_result;
}

}  // namespace

// Throws std::invalid_argument on the first rule broken.
void DemoCheckOptions(const DemoOptions& o)
{
    if (o.members < 0 || o.visits < 0 || o.registrations < 0 || o.sales < 0)
        throw std::invalid_argument("counts must not be negative");
    if (o.members == 0 && (o.visits > 0 || o.registrations > 0 || o.sales > 0))
        throw std::invalid_argument("visits, registrations and sales need members");
    // Caps member numbers at eight digits.
    if (o.members > 99999999)
        throw std::invalid_argument("too many members");
    if (o.years < 1)
        throw std::invalid_argument("years must be at least 1");
    if (o.cashBook < 0 || o.cashBook > 10000000)
        throw std::invalid_argument("cash-book entries must be 0 to 10000000");
}

qint64 DemoResult::totalRows() const
{
    qint64 n = 0;
    for (const auto& r : rows)
        n += r.second;
    return n;
}

// Listed in writeAll's load order; the same list decides which tables are cleared, checked for
// rows and re-indexed.
const QStringList& DemoTables()
{
    static const QStringList tables = {
        QStringLiteral("Gubun"),   QStringLiteral("Daesang"),  QStringLiteral("ProramTime"), QStringLiteral("Week"),
        QStringLiteral("Program"), QStringLiteral("Program2"), QStringLiteral("SangMast"),   QStringLiteral("GAEJUNG"),
        QStringLiteral("DamDang"), QStringLiteral("User"),     QStringLiteral("GoMast"),     QStringLiteral("Registry"),
        QStringLiteral("Inout3"),  QStringLiteral("Visit"),    QStringLiteral("Inout"),      QStringLiteral("Inout2"),
        QStringLiteral("Raca"),    QStringLiteral("Raca1"),    QStringLiteral("RacaUsed"),   QStringLiteral("Account"),
    };
    return tables;
}

bool DemoHasMembers(Database& db)
{
    return db.tableExists(QStringLiteral("GoMast")) && db.rowCount(QStringLiteral("GoMast")) > 0;
}

// Missing tables are skipped rather than treated as an error.
QStringList DemoFilledTables(Database& db)
{
    QStringList filled;
    for (const QString& t : DemoTables())
        if (db.tableExists(t)
            && db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(Database::quote(t))).toBool())
            filled << t;
    return filled;
}

void DemoClearTables(Database& db)
{
    // One transaction, so the tables are all emptied or none are.
    Transaction tx(db);
    for (const QString& t : DemoTables()) {
        db.exec(QStringLiteral("DELETE FROM ") + Database::quote(t));
        // Numbers start over.
        db.resetKeyCounter(t); // numbers start over
    }
    tx.commit();
}

// Builds a Generator for this one run; the returned row counts are in load order.
DemoResult GenerateDemoData(Database& db, const DemoOptions& options, const std::function<void(const QString&)>& progress)
{
    Generator g(db, options, progress);
    return g.run();
}
