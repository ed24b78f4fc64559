#pragma once
// Process-wide values that the model reads while matching filters. The application settings keep them
// (they load and set them); the model only reads.

struct CModelSettings {
    // First day of the week for the date conditions about the current week: 0 Sunday, any other Monday.
    int firstDayOfWeek = 0;
    // Whether a status condition lets simple items (no completion type) pass.
    bool showSimpleOnStatusFilter = false;
};

inline CModelSettings& GetModelSettings()
{
    static CModelSettings settings;
    return settings;
}
