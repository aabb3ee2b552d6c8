#pragma once
// Joins the locker maps and "라카 번호 삭제" to the member window.

class QWidget;
class TDm;

void JoinLockersToMemberWindow();

// "라카 번호 삭제" on the current member of the member list.
void ClearLockerNumberOfCurrentMember(TDm& dm);
