/*
 * Holds the report parameters the main menu sets for the report window, and maps each report code
 * to what it asks for before running and to its window caption.
 */
#include "app/reportparams.h"

namespace App {

int ReportCode = 0;
QString ReportStartDate;
QString ReportEndDate;
int ReportDays = 0;
QString ReportProgramCode;

}  // namespace App

ReportPeriod ReportPeriodOf(int code)
{
    switch (code) {
    // These codes run at once without asking for a period.
    case 101: case 102: case 103: case 108: case 201: case 301: case 501: case 502:
        return ReportPeriod::None;
    case 205:
        return ReportPeriod::ProgramAndDates;
    // Every other code, including an unknown one, asks for a date range; for example, 999 gets
    // Dates and an empty caption.
    default:
        return ReportPeriod::Dates;
    }
}

QString ReportCaption(int code, int days, const QString& programName)
{
    switch (code) {
    case 101: return QStringLiteral("회원 등록 현황");
    case 102: return QStringLiteral("미수 회원 현황");
    // For example, days 30 gives "30일 이상 미방문 고객".
    case 103: return QString::number(days) + QStringLiteral("일 이상 미방문 고객");
    case 104: return QStringLiteral("기간 생일 회원 현황");
    case 105: return QStringLiteral("기간 만료 회원 현황");
    case 106: return QStringLiteral("회원별 기간 판매 합계");
    case 107: return QStringLiteral("회원별 기간 등록 합계");
    case 108: return QStringLiteral("현재 유효 회원 현황");
    case 201: return QStringLiteral("프로그램 현황");
    case 202: return QStringLiteral("기간 프로그램 등록 현황");
    case 204: return QStringLiteral("기간 쿠폰 등록 현황");
    case 205: return programName + QStringLiteral(" 등록 회원 현황");
    case 206: return QStringLiteral("일별 프로그램 등록 합계");
    case 207: return QStringLiteral("월별 프로그램 등록 합계");
    case 208: return QStringLiteral("프로그램별 등록 합계");
    case 301: return QStringLiteral("상품 등록 현황");
    case 302: return QStringLiteral("기간 상품 판매 현황");
    case 303: return QStringLiteral("기간 입장권 판매 현황");
    case 304: return QStringLiteral("일별 상품 판매 합계");
    case 305: return QStringLiteral("월별 상품 판매 합계");
    case 401: return QStringLiteral("기간 방문 현황");
    case 402: return QStringLiteral("기간 회원 방문 횟수");
    case 501: return QStringLiteral("남성 라카 사용 현황");
    case 502: return QStringLiteral("여성 라카 사용 현황");
    case 503: return QStringLiteral("기간 라카 판매 현황");
    case 601: return QStringLiteral("일별 매출 합계");
    default: return QString();
    }
}
