// The item lists of the built-in evaluation forms on the development server:
// the strength and myotome levels, ranges of motion, dermatomes, posture
// points, special tests and palpation points a therapist scores, and each
// document's scores of them. A document's grid always lists every item of
// its kind, with the scores stored so far; an item's row is stored by the
// first save of its scores.
#include "Core/KalmoraServer.h"

#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QSqlQuery>

namespace KalmoraServerEvaluationFormsArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

// The same service name is used to register the grids in Register and to look up their field lists
// in ItemGridRows, so both steps must keep using this one constant.
const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);

// One item grid: the function, the table of the document's scores, the
// column naming the item there, the item table and whether items come in
// kinds (0 general, 1 cervical, 2 lumbar).
struct TItemGrid
{
    // These names are pasted into SQL text rather than bound, so they have to stay constants from
    // the table below. Function is matched against the catalogue and against the names in
    // LoadItemRows, while Table names the stored scores; the two can differ, as they do for the
    // myotomes.
    const char *Function, *Table, *ItemColumn, *Items;
    // When true, the grid takes a Kind parameter, ItemFilter adds one placeholder and ItemBinds
    // supplies its value. When false, all three leave the kind out and the items' own KIND values
    // have no effect.
    bool Kinds;
};

// The strength and myotome grids both read the STRENGTH items but keep their scores in separate
// tables, so a score in one never shows in the other. Register hands out references to these
// entries, so the array must live as long as the registered functions.
const TItemGrid ItemGrids[] = {
    {"DOCUMENT_STRENGTH", "DOCUMENT_STRENGTH", "STRENGTH_ID", "STRENGTH", true},
    {"DOCUMENT_ROM", "DOCUMENT_ROM", "ROM_ID", "ROM", true},
    {"DOCUMENT_FUNCTIONALTEST", "DOCUMENT_FUNCTIONALTEST", "FUNCTIONALTEST_ID", "FUNCTIONAL_TEST", false},
    {"DOCUMENT_POSTURE", "DOCUMENT_POSTURE", "POSTURE_ID", "POSTURE", false},
    // The myotome levels are the strength items of the cervical and lumbar kinds.
    {"DOCUMENT_MOYOTOMES", "DOCUMENT_MYOTOMES", "STRENGTH_ID", "STRENGTH", true},
    {"DOCUMENT_DERMATOMES", "DOCUMENT_DERMATOMES", "DERMATOMES_ID", "DERMATOMES", true},
    {"DOCUMENT_SPECIALTEST", "DOCUMENT_SPECIALTEST", "SPECIALTEST_ID", "SPECIALTEST", false},
    {"DOCUMENT_PALPATION", "DOCUMENT_PALPATION", "PALPATION_ID", "PALPATION", false},
};

// The item tables the forms' grids list (the functional tests are the
// practice's list kept with the incident tests).
const char *const ItemTables[] = {"STRENGTH", "ROM", "POSTURE", "DERMATOMES", "SPECIALTEST", "PALPATION"};

// The items of one grid that a document shows, as a condition on M.
QString ItemFilter(const TItemGrid &AGrid)
{
    // A null DELETED counts as not deleted, so only an explicit 'Y' hides an item. The condition
    // goes to every grid, so each item table, FUNCTIONAL_TEST included, needs this column.
    QString where = QStringLiteral("COALESCE(M.DELETED, 'N') <> 'Y'");
    if (AGrid.Kinds)
        where += QStringLiteral(" AND COALESCE(M.KIND, 0) = ?");
    // A null KIND is treated as 0, the general kind. The placeholder added here must be the last
    // one in any statement that uses the filter, because callers append ItemBinds after their
    // other values.
    return where;
}

// Counterpart of ItemFilter: it returns exactly as many values as that condition has placeholders,
// one with kinds and none without. Change the two together, or the binds of both statements that
// use them go out of step.
QVariantList ItemBinds(const TItemGrid &AGrid, int AKind)
{
    return AGrid.Kinds ? QVariantList{AKind} : QVariantList{};
}

// The demo's rows of a document's items (the demo loads them whichever
// area's documents come first).
void AddMissingRows(QSqlDatabase &db, const TItemGrid &AGrid, int ADocument, int AKind)
{
    const QString table = QString::fromLatin1(AGrid.Table), item = QString::fromLatin1(AGrid.ItemColumn);
    // The values bind in text order: the document to insert, the document in the NOT EXISTS test,
    // then the kind. For document 802, kind 1 and the myotome grid they are 802, 802, 1, which
    // adds rows for the demo items 3110 to 3117. Items that already have a row are skipped, so a
    // repeated call neither duplicates rows nor touches stored scores.
    SQLExec(db,
            QStringLiteral("INSERT INTO %1 (DOCUMENT_ID, %2) SELECT ?, M.ID FROM %3 M WHERE NOT EXISTS (SELECT 1 FROM "
                           "%1 R WHERE R.DOCUMENT_ID = ? AND R.%2 = M.ID) AND %4")
                .arg(table, item, QString::fromLatin1(AGrid.Items), ItemFilter(AGrid)),
            QVariantList{ADocument, ADocument} + ItemBinds(AGrid, AKind));
}

// The column expression of one field of an item grid.
QString ItemGridColumn(const TItemGrid &AGrid, const QString &AName)
{
    // The document number comes from the request, since R.DOCUMENT_ID would be null for an item
    // without a stored row. ItemGridRows recognises this exact "?" text and binds one value for
    // it.
    if (AName == QLatin1String("DOCUMENT_ID"))
        return QStringLiteral("?");
    // Read from the item table for the same reason: the score row may not exist yet, but the
    // caller still needs the item's ID.
    if (AName == QLatin1String(AGrid.ItemColumn))
        return QStringLiteral("M.ID");
    // Functional tests show the description alone. Elsewhere the code goes in front, so "C5" and
    // "Shoulder Abduction" give "C5 Shoulder Abduction"; with an empty code, TRIM removes the
    // leading space and leaves "Shoulder Flexion".
    if (AName == QLatin1String("DESCRIPTION"))
        return QString::fromLatin1(AGrid.Items) == QLatin1String("FUNCTIONAL_TEST")
                   ? QStringLiteral("M.DESCRIPTION")
                   : QStringLiteral("TRIM(COALESCE(M.CODE, '') || ' ' || COALESCE(M.DESCRIPTION, ''))");
    // Any other field is taken as a column of the score table under the same name, so a field
    // added to the catalogue needs a matching column there. It reads as null for an item not yet
    // scored.
    return QStringLiteral("R.\"%1\"").arg(AName);
}

// An item grid ("DocumentID"[, "Kind"]): every item of the kind with the
// document's scores, in the items' order; nothing for a document that is
// not in the record.
TSOAReply ItemGridRows(TKalmoraServer &server, TCall &call, const TItemGrid &AGrid)
{
    CheckParams(call, AGrid.Kinds ? QStringList{QStringLiteral("DocumentID"), QStringLiteral("Kind")}
                                  : QStringList{QStringLiteral("DocumentID")});
    const int document = VarToInt(call.Param(QStringLiteral("DocumentID")));
    // For a grid without kinds the 0 is only a filler; ItemBinds drops it.
    const int kind = AGrid.Kinds ? VarToInt(call.Param(QStringLiteral("Kind"))) : 0;
    const QString table = QString::fromLatin1(AGrid.Table);
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Documentation, QString::fromLatin1(AGrid.Function));
    QStringList select;
    QVariantList binds;
    // Builds one column expression per catalogue field, in the order of the same list that is
    // later given to FieldRows.
    for (const TSOAFieldInfo &f : fields) {
        select << ItemGridColumn(AGrid, f.Name.toUpper());
        // Placeholders in the select list come before all others in the finished SQL, so their
        // values must be bound here, ahead of those for the join and the conditions.
        if (select.last() == QLatin1String("?"))
            binds << document;
    }
    // The remaining values follow the text order: the join's document, the document in the EXISTS
    // test, then the kind. For document 803 and kind 2, with one DOCUMENT_ID field selected, the
    // whole list is 803, 803, 803, 2.
    binds << document << document << ItemBinds(AGrid, kind);
    // The document condition on R belongs in the join: moved to WHERE, it would drop every item
    // that has no score row. A second score row for the same item and document would list that
    // item twice. All texts are filled in by a single arg call, which replaces the markers in one
    // pass and does not rescan inserted text.
    return FieldRows(server, call, fields,
                     QStringLiteral("SELECT %1 FROM %2 M LEFT JOIN %3 R ON R.%4 = M.ID AND R.DOCUMENT_ID = ? WHERE "
                                    "EXISTS (SELECT 1 FROM DOCUMENT D WHERE D.ID = ? AND COALESCE(D.DELETED, 'N') <> 'Y') "
                                    "AND %5 ORDER BY M.ID")
                         .arg(select.join(QStringLiteral(", ")), QString::fromLatin1(AGrid.Items), table,
                              QString::fromLatin1(AGrid.ItemColumn), ItemFilter(AGrid)),
                     binds);
}

// Sets up only the six item lists; FUNCTIONAL_TEST and the DOCUMENT_ score tables are used here
// but not created here. The defaults agree with ItemFilter, so a row added without KIND or DELETED
// is a visible general item.
void CreateSchema(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        for (const char *table : ItemTables)
            EnsureTable(db, QString::fromLatin1(table),
                        {{"CODE", "VARCHAR(32)"},
                         {"DESCRIPTION", "VARCHAR(128)"},
                         {"KIND", "INTEGER DEFAULT 0"},
                         {"DELETED", "VARCHAR(1) DEFAULT 'N'"}});
    });
}

void Register(TKalmoraServer &server)
{
    for (const TItemGrid &grid : ItemGrids) {
        // The lambda keeps a reference to the array entry, not to a loop copy. This holds because
        // the loop variable is itself a reference into ItemGrids; iterating by value would leave
        // the lambda with a dangling reference.
        server.RegisterFunction(
            Documentation, QString::fromLatin1(grid.Function),
            [&grid](TKalmoraServer &s, TCall &call) { return ItemGridRows(s, call, grid); },
            ReadRight(KalmoraScreens::ClinicalViews()));
        // This takes the table name, not the function name, which matters for the myotomes, where
        // the two are spelled differently.
        server.StoreListedRows(QString::fromLatin1(grid.Table));
    }
}

// LoadItems adds the test under this text and LoadScores finds it again by the same text, because
// its ID is not fixed like those of the other demo items.
const QString DemoFunctionalTest = QStringLiteral("Oswestry Disability Index");

// The item lists (IDs 3100-3181) and the scores, records and goals of Paul
// Anderson's evaluations 801-804 (goal IDs 3186-3195).
struct TItem
{
    // The IDs are fixed because LoadScores and LoadDemo refer to items by number. Kind uses the
    // same values as the grids' Kind parameter.
    int ID, Kind;
    const char *Code, *Description;
};

// The same movement may appear under several kinds as separate items: Shoulder Abduction is 3101
// in the general list and 3113 at level C5. Item 3100 also serves as LoadDemo's mark that the demo
// is loaded.
const TItem StrengthItems[] = {
    {3100, 0, "", "Shoulder Flexion"},      {3101, 0, "", "Shoulder Abduction"},
    {3102, 0, "", "Elbow Flexion"},         {3103, 0, "", "Elbow Extension"},
    {3104, 0, "", "Wrist Extension"},       {3105, 0, "", "Hip Flexion"},
    {3106, 0, "", "Hip Abduction"},         {3107, 0, "", "Knee Extension"},
    {3108, 0, "", "Knee Flexion"},          {3109, 0, "", "Ankle Dorsiflexion"},
    {3110, 1, "C1-2", "Neck Flexion"},      {3111, 1, "C3", "Neck Side Flexion"},
    {3112, 1, "C4", "Shoulder Elevation"},  {3113, 1, "C5", "Shoulder Abduction"},
    {3114, 1, "C6", "Elbow Flexion/Wrist Extension"}, {3115, 1, "C7", "Elbow Extension/Wrist Flexion"},
    {3116, 1, "C8", "Thumb Extension"},     {3117, 1, "T1", "Finger Abduction"},
    {3118, 2, "L2", "Hip Flexion"},         {3119, 2, "L3", "Knee Extension"},
    {3120, 2, "L4", "Ankle Dorsiflexion"},  {3121, 2, "L5", "Great Toe Extension"},
    {3122, 2, "S1", "Ankle Plantarflexion"}, {3123, 2, "S2", "Knee Flexion"},
};

// Descriptions repeat between kinds 1 and 2: Flexion is both 3136 and 3142. Only the kind filter
// keeps them apart, so a wrong kind here would put an item in the other form's grid.
const TItem RomItems[] = {
    {3130, 0, "", "Shoulder"},            {3131, 0, "", "Elbow"},
    {3132, 0, "", "Wrist"},               {3133, 0, "", "Hip"},
    {3134, 0, "", "Knee"},                {3135, 0, "", "Ankle"},
    {3136, 1, "", "Flexion"},             {3137, 1, "", "Extension"},
    {3138, 1, "", "Right Rotation"},      {3139, 1, "", "Left Rotation"},
    {3140, 1, "", "Right Side Bending"},  {3141, 1, "", "Left Side Bending"},
    {3142, 2, "", "Flexion"},             {3143, 2, "", "Extension"},
    {3144, 2, "", "Right Side Bending"},  {3145, 2, "", "Left Side Bending"},
    {3146, 2, "", "Right Rotation"},      {3147, 2, "", "Left Rotation"},
};

// There are no items of kind 0 here, which fits LoadItemRows: evaluation 801, of kind 0, has no
// dermatome grid.
const TItem DermatomeItems[] = {
    {3150, 1, "C4", "Top of Shoulder"},   {3151, 1, "C5", "Lateral Arm"},
    {3152, 1, "C6", "Thumb"},             {3153, 1, "C7", "Middle Finger"},
    {3154, 1, "C8", "Little Finger"},     {3155, 1, "T1", "Medial Forearm"},
    {3156, 2, "L2", "Anterior Thigh"},    {3157, 2, "L3", "Medial Knee"},
    {3158, 2, "L4", "Medial Malleolus"},  {3159, 2, "L5", "Dorsum of Foot"},
    {3160, 2, "S1", "Lateral Foot"},      {3161, 2, "S2", "Posterior Thigh"},
};

// The posture grid does not filter by kind, so evaluations 802 and 803 both get all six points
// although their kinds differ.
const TItem PostureItems[] = {
    {3165, 0, "", "Head"},        {3166, 0, "", "Shoulders"},   {3167, 0, "", "Scapulae"},
    {3168, 0, "", "Iliac Crest"}, {3169, 0, "", "PSIS"},        {3170, 0, "", "Lumbar Lordosis"},
};

const TItem SpecialTestItems[] = {
    {3172, 0, "", "Straight Leg Raise"}, {3173, 0, "", "Slump Test"}, {3174, 0, "", "FABER"},
    {3175, 0, "", "Prone Knee Bend"},    {3176, 0, "", "SI Compression"},
};

const TItem PalpationItems[] = {
    {3178, 0, "", "Muscle Spasm"}, {3179, 0, "", "Tenderness"}, {3180, 0, "", "Swelling"},
    {3181, 0, "", "Trigger Points"},
};

// Taking the array by reference lets the compiler deduce its length, so a list can grow without a
// count to maintain.
template <size_t N>
void InsertItems(TKalmoraServer &server, const char *ATable, const TItem (&AItems)[N])
{
    // A row whose ID is already present is left as it is, including any changed description or
    // DELETED mark.
    for (const TItem &i : AItems)
        server.Exec(QStringLiteral("INSERT OR IGNORE INTO %1 (ID, CODE, DESCRIPTION, KIND, DELETED) VALUES (?, ?, ?, ?, "
                                   "'N')")
                        .arg(QLatin1String(ATable)),
                    {i.ID, QString::fromLatin1(i.Code), QString::fromLatin1(i.Description), i.Kind});
}

// Must run before LoadItemRows, which selects from these tables and would otherwise find no items
// to make rows for.
void LoadItems(TKalmoraServer &server)
{
    InsertItems(server, "STRENGTH", StrengthItems);
    InsertItems(server, "ROM", RomItems);
    InsertItems(server, "DERMATOMES", DermatomeItems);
    InsertItems(server, "POSTURE", PostureItems);
    InsertItems(server, "SPECIALTEST", SpecialTestItems);
    InsertItems(server, "PALPATION", PalpationItems);
    // The functional tests are the practice's list the goal sheets use too:
    // the demo scores one of them, added by name if it is not there yet.
    server.Exec(QStringLiteral("INSERT INTO FUNCTIONAL_TEST (DESCRIPTION) SELECT ? WHERE NOT EXISTS (SELECT 1 FROM "
                               "FUNCTIONAL_TEST WHERE DESCRIPTION = ?)"),
                {DemoFunctionalTest, DemoFunctionalTest});
}

// Every item row of the demo evaluations, as their editor makes them.
void LoadItemRows(TKalmoraServer &server)
{
    // Each entry pairs an evaluation with its kind and the grids its form shows. The kind matters
    // only for grids that have kinds. Evaluation 804 is absent because it gets a record and a goal
    // but no item scores.
    const struct
    {
        int Document, Kind;
        std::initializer_list<const char *> Grids;
    } forms[] = {
        {801, 0, {"DOCUMENT_STRENGTH", "DOCUMENT_ROM", "DOCUMENT_FUNCTIONALTEST"}},
        {802, 1,
         {"DOCUMENT_POSTURE", "DOCUMENT_ROM", "DOCUMENT_MOYOTOMES", "DOCUMENT_DERMATOMES", "DOCUMENT_FUNCTIONALTEST"}},
        {803, 2,
         {"DOCUMENT_POSTURE", "DOCUMENT_ROM", "DOCUMENT_FUNCTIONALTEST", "DOCUMENT_MOYOTOMES", "DOCUMENT_DERMATOMES",
          "DOCUMENT_SPECIALTEST", "DOCUMENT_PALPATION"}},
    };
    // Names are compared with Function, so the myotomes must be written as DOCUMENT_MOYOTOMES
    // here. A name that matches no grid is passed over silently, and the score updates for its
    // rows would then change nothing.
    server.Run([&](QSqlDatabase &db) {
        for (const auto &form : forms)
            for (const char *name : form.Grids)
                for (const TItemGrid &grid : ItemGrids)
                    if (QLatin1String(grid.Function) == QLatin1String(name))
                        AddMissingRows(db, grid, form.Document, form.Kind);
    });
}

// These are updates, so they rely on the rows made by LoadItemRows; an update that finds no row
// does nothing and reports no error. Items not named here keep their rows without demo scores.
void LoadScores(TKalmoraServer &server)
{
    // Each item must be of its document's kind where the grid has kinds: 802 is scored on ROM item
    // 3136 of kind 1, 803 on 3142 of kind 2. Otherwise no row would match.
    const char *const statements[] = {
        "UPDATE DOCUMENT_STRENGTH SET STRENGTH_LEVEL = '4/5', STRENGTH = 'PL', RANGE_OF_MOTION = '0-150', "
        "R_STRENGTH_LEVEL = '5/5', R_STRENGTH = 'PS', R_RANGE_OF_MOTION = '0-170' WHERE DOCUMENT_ID = 801 AND "
        "STRENGTH_ID = 3100",
        "UPDATE DOCUMENT_ROM SET AROM = 'Within normal limits' WHERE DOCUMENT_ID = 801 AND ROM_ID = 3133",
        "UPDATE DOCUMENT_ROM SET AROM = '40', PROM = '50', RESISTANCE_LEVEL = 0, RESISTANCE = 'PL' WHERE "
        "DOCUMENT_ID = 802 AND ROM_ID = 3136",
        "UPDATE DOCUMENT_MYOTOMES SET RIGHT_LEVEL = '5/5', RIGHT_STRENGTH = 'PS', LEFT_LEVEL = '4/5', LEFT_STRENGTH "
        "= 'PL' WHERE DOCUMENT_ID = 802 AND STRENGTH_ID = 3113",
        "UPDATE DOCUMENT_DERMATOMES SET RIGHT_VALUE = 'IT', LEFT_VALUE = 'DD' WHERE DOCUMENT_ID = 802 AND "
        "DERMATOMES_ID = 3152",
        "UPDATE DOCUMENT_POSTURE SET STANDING = 'S', SITTING = 'E' WHERE DOCUMENT_ID IN (802, 803) AND POSTURE_ID = "
        "3166",
        "UPDATE DOCUMENT_ROM SET AROM = '45' WHERE DOCUMENT_ID = 803 AND ROM_ID = 3142",
        "UPDATE DOCUMENT_MYOTOMES SET RIGHT_LEVEL = '5/5', LEFT_LEVEL = '4/5', LEFT_STRENGTH = 'PL' WHERE "
        "DOCUMENT_ID = 803 AND STRENGTH_ID = 3121",
        "UPDATE DOCUMENT_DERMATOMES SET RIGHT_VALUE = 'NL', LEFT_VALUE = 'HO' WHERE DOCUMENT_ID = 803 AND "
        "DERMATOMES_ID = 3159",
        "UPDATE DOCUMENT_SPECIALTEST SET RIGHT_VALUE = 'NE', LEFT_VALUE = 'PE', RIGHT_DEGREES = 80, LEFT_DEGREES = "
        "45 WHERE DOCUMENT_ID = 803 AND SPECIALTEST_ID = 3172",
        "UPDATE DOCUMENT_PALPATION SET ANSWER_YES = 'Y', ANSWER_NO = 'N', PLACE = 'Left L4-L5 paraspinals' WHERE "
        "DOCUMENT_ID = 803 AND PALPATION_ID = 3178",
    };
    for (const char *sql : statements)
        server.Exec(QString::fromLatin1(sql));
    // The test was added by name, so its ID is looked up; MIN settles on one row if several share
    // the description. Evaluation 802 has a row for this test too but is left without a score.
    server.Exec(QStringLiteral("UPDATE DOCUMENT_FUNCTIONALTEST SET SCORE = '42' WHERE DOCUMENT_ID IN (801, 803) AND "
                               "FUNCTIONALTEST_ID = (SELECT MIN(ID) FROM FUNCTIONAL_TEST WHERE DESCRIPTION = ?)"),
                {DemoFunctionalTest});
}

// Each evaluation has its own record table, and the record's ID is the document's number. No
// DOCUMENT rows are added here, and ItemGridRows returns nothing for 801 to 804 until those rows
// exist.
void LoadRecords(TKalmoraServer &server)
{
    server.Exec(QStringLiteral(
        "INSERT OR IGNORE INTO INIT_EVALUATION (ID, PALPATION, SENSATION_LEVEL, SENSATION, SKIN_MEASUREMENTS, "
        "EDEMA_MEASUREMENTS, POSTURE, BICEPS_RIGHT, BICEPS_LEFT, PATELLA_RIGHT, PATELLA_LEFT, BALANCE_STATIC, "
        "BALANCE_DYNAMIC, SINGLE_LEG_STANCE_TIME_RIGHT, SINGLE_LEG_STANCE_TIME_LEFT, CLIENT_STATED_GOALS) VALUES (801, "
        "'Tender over left lumbar paraspinals.', 'IT', 'Light touch intact.', 'NT', 'NO', 'Forward head, flattened "
        "lumbar lordosis.', '2+', '2+', '2+', '1+', 'NL', 'AL', 20, 12, 'Return to work without pain.')"));
    server.Exec(QStringLiteral(
        "INSERT OR IGNORE INTO CERVICAL_EVALUATION (ID, HAS_IT_SPREAD, HAS_IT_SPREAD_TEXT, DISCIPLINE, "
        "PAIN_AWAKEN_FROM_SLEEP, PILLOWS, REPEATED_CERVICAL_FLEXION, REPEATED_CERVICAL_EXTENSION, SPURLING_TEST_RIGHTLEFT, "
        "SPURLING_TEST, VBI_RIGHLEFT, VBI, PECS_MINOR_RIGHLEFT, PECS_MINOR, ATLAS_AXIS_ROTATION_TEST, "
        "SPECIAL_TESTS_RESULTS) VALUES (802, 'Y', 'Into the left shoulder.', 'PT', 'O', '2', 'S', 'A', 'L', '+', 'R', "
        "'-', 'L', '-', 'N', 'X-ray: mild C5-6 narrowing.')"));
    server.Exec(QStringLiteral(
        "INSERT OR IGNORE INTO LUMBAR_EVALUATION (ID, DISCIPLINE, HAS_IT_SPREAD, HAS_IT_SPREAD_TEXT, "
        "PAIN_AWAKEN_FROM_SLEEP, REPEATED_CERVICAL_FLEXION, REPEATED_CERVICAL_EXTENSION, PATELLA_RIGHT, PATELLA_LEFT, "
        "ACHILLES_RIGHT, ACHILLES_LEFT, INTACT_RIGHT, INTACT_LEFT, ADDITIONAL_TESTS, SPECIAL_TESTS_IMAGING_RESULTS) "
        "VALUES (803, 'PT', 'Y', 'Down the left leg to the knee.', 'Y', 'S', 'A', '2+', '2+', '2+', '1+', 'Y', 'N', "
        "'Prone instability test negative.', 'MRI: L4-5 disc bulge.')"));
    server.Exec(QStringLiteral(
        "INSERT OR IGNORE INTO RE_EVALUATION (ID, CURRENT_OBJECT, SUBJECTIVE_STATUS, TREATMENTPLAN_COMMENTS) VALUES "
        "(804, 'Lumbar flexion 65 degrees; sits 20 minutes.', 'Pain 3/10, sleeping through the night.', 'Continue "
        "core stabilisation twice a week for four weeks.')"));
    // Here ID is the goal's own number and DOCUMENT_ID ties it to the evaluation. Evaluations 801
    // to 803 get one goal of each KIND, 0 and 1, while 804 gets only one of KIND 0. This KIND
    // plays no part in the item filter.
    server.Exec(QStringLiteral(
        "INSERT OR IGNORE INTO DOCUMENT_GOALS (ID, DOCUMENT_ID, GOAL_TEXT, KIND, MET) VALUES "
        "(3186, 801, 'Sit for 30 minutes without pain', 0, 'N'), (3187, 801, 'Return to full duty at work', 1, 'N'), "
        "(3188, 802, 'Turn head 70 degrees each way to drive', 0, 'N'), (3189, 802, 'Work at the computer for 2 "
        "hours', 1, 'N'), (3190, 803, 'Lift 10 kg from floor to waist', 0, 'N'), (3191, 803, 'Walk 2 km without "
        "rest', 1, 'N'), (3192, 804, 'Sit for 45 minutes without pain', 0, 'N')"));
}

void LoadDemo(TKalmoraServer &server)
{
    // The inserts of fixed IDs could be repeated, but the updates in LoadScores would overwrite
    // scores changed since the first load, so the whole load stops here. An item 3100 merely
    // marked as deleted still counts as loaded.
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM STRENGTH WHERE ID = 3100")).toInt() > 0)
        return;
    // The order matters: items first, then the rows that select from them, then the scores that
    // update those rows. LoadRecords does not depend on the other three.
    LoadItems(server);
    LoadItemRows(server);
    LoadScores(server);
    LoadRecords(server);
}

// Constructed during static initialisation, this object hands the area's three functions to the
// server; nothing else in the area calls them.
const TKalmoraServerAreaRegistrar Registrar({"EvaluationForms", CreateSchema, Register, LoadDemo, true});

} // namespace KalmoraServerEvaluationFormsArea
