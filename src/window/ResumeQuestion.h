#pragma once

#include <optional>

// The question asked at start when the photo folder's record already holds
// winners: "继续上次的抽奖（已有 N 人中奖）？", answered by 继续 (the default,
// Enter) or 重新开始.
class ResumeQuestion {
public:
    enum class Answer { Continue, StartAnew };

    // Asks, modal, before any window of the raffle shows; nothing when the
    // dialog was closed without an answer.
    static std::optional<Answer> Ask(int winners);
};
