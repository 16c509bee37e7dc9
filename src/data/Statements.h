// The SQL texts of every statement the game runs, built by pure functions so
// that they can be compared without a database. Values are integers written as
// decimal text; the other pieces are fixed words of our own code, checked to be
// plain names, so no outside text can change a statement. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mesarion::data::sql {

// The shapes the query routines join their pieces into. A word that is not a
// plain SQL name (or "*" for an item), or a comparator outside = == != <> < <= > >=,
// throws std::invalid_argument.

// "select " i1 "," i2 "," i3 " from " tabla " where " c1 " " op1 " '" d1 "' and " c2 " " op2 d2
std::string selectWhereAnd(std::string_view item1, std::string_view item2, std::string_view item3,
                           std::string_view tabla, std::string_view campo1, std::string_view comparador1,
                           std::int32_t dato1, std::string_view campo2, std::string_view comparador2,
                           std::int32_t dato2);
// "select " item " from " tabla " where " campo " " comparador " " dato
std::string selectWhere(std::string_view item, std::string_view tabla, std::string_view campo,
                        std::string_view comparador, std::int32_t dato);
// "select " item " from " tabla " LIMIT 5"
std::string selectFirstFive(std::string_view item, std::string_view tabla);

// The catalogue.

// The question of a level of activity 1 (exercise start).
std::string questionOfLevel(std::int32_t nivel);
// The same for another activity (a teacher's own); for 1 the text above.
std::string questionOfLevel(std::int32_t nivel, std::int32_t actividad);
// The things to count and the hint of a level's questions, each row with its
// question's text to tell the rows apart: (Pregunta, Dibujo, Pista), the hint
// being the question's own, else its activity's, else ''.
std::string pictureAndHintOfLevel(std::int32_t nivel, std::int32_t actividad);
// How many questions activity 1 has for a level: 0 past its last level.
std::string countQuestionsOfLevel(std::int32_t nivel);
// The same for another activity; for 1 the text above.
std::string countQuestionsOfLevel(std::int32_t nivel, std::int32_t actividad);
// A solved level: its stars, state 1 and score (note the two spaces before Record).
std::string saveLevelResult(std::int32_t estrellas, std::int32_t record, std::int32_t nivel);
// The same, keeping the level's best: stars and score only ever rise, so a worse
// replay leaves what the map and the badges were given.
std::string saveBestLevelResult(std::int32_t estrellas, std::int32_t record, std::int32_t nivel);
// Makes a level playable.
std::string unlockLevel(std::int32_t nivel);
// Every level of activity 1 (level map).
std::string levelsOfActivity1();
// Every level of an activity; for 1 the text above.
std::string levelsOfActivity(std::int32_t actividad);

// Levels are numbered across activities (activity 1's first, then the next
// activity's); a child and a teacher count them within their activity.
// The number within its activity of a level (a single value).
std::string levelNumberInActivity(std::int32_t actividad, std::int32_t nivel);
// How many activities other than `actividad` have levels; the one after
// `actividad` (round to the lowest after the last).
std::string countOtherActivities(std::int32_t actividad);
std::string nextActivity(std::int32_t actividad);
// The activities a child can choose, one row each (id, name, picture), by id:
// every activity with levels, named by Actividades or, without a row there, by its number.
std::string activitiesToChoose();
// The same from a file whose layout has no Actividades table yet.
std::string activitiesToChooseWithoutNames();
// The name of one activity, by the rule above (a single value).
std::string activityName(std::int32_t actividad);
// The review list (Repaso), asked by its rows' ids in order. A question of the
// list as the exercise reads a level's (Pregunta, Respuesta, Badges: none);
// its activity; how many wait; the first row's id, and the one after `id` (0: none).
std::string reviewQuestion(std::int32_t id);
std::string reviewActivity(std::int32_t id);
std::string countReview();
std::string firstReview();
std::string nextReview(std::int32_t id);
// The same as pictureAndHintOfLevel for a row of the review list, which keeps
// its own copy of the question: (Pregunta, Dibujo, Pista).
std::string pictureAndHintOfReview(std::int32_t id);
// Every earned badge (avatar screen).
std::string earnedBadges();
// The three counts behind the level percentages.
std::string countAllLevels();
std::string countStarredLevels();
std::string countPerfectLevels();
// One badge's row.
std::string badgeById(std::int32_t id);
// Marks a badge earned.
std::string grantBadge(std::int32_t id);
// The store's products, at most five.
std::string firstProducts();
// Marks a product bought.
std::string buyProduct(std::int32_t id);

}  // namespace mesarion::data::sql
