#pragma once
// The click tags of the main window's controls, one table per dispatcher.

// Left bar (img_MainSettingClick).
enum MainTag : int {
    TabDevice = 1,
    TabUser = 2,
    TabMessage = 3,
    TabMore = 4,
    LangCN = 5,
    LangEN = 6,
};

// More page (Img_MorClick).
enum MoreTag : int {
    MoreAboutUs = 2,
    MoreFeedback = 3,
    MoreLock = 5,
    MoreUnlockScreen = 6,
};

// Popups, dimmer and lock screen (img_PopClick).
enum PopTag : int {
    PopDimmer = 0,
    PopTaskAddOpen = 3,
    PopTaskClose = 4,
    PopTaskAddOK = 5,
    PopTaskAddCancel = 6,
    PopAllOn = 7,
    PopAllOff = 8,
    PopReNameOK = 9,
    PopReNameCancel = 10,
    PopTouchMode = 11,
    PopPasswordOK = 12,
    PopPasswordCancel = 13,
    PopRegisterOK = 14,
    PopRegisterCancel = 15,
    PopDevName = 16,
    PopDevPassword = 17,
    PopDevActivation = 18,
    PopDevInfoClose = 19,
    PopCloudDevChange = 20,
    PopCloudDevRemove = 21,
    PopCloudDevFinish = 22,
    PopDevNewImage = 23,
    PopDevImageChange = 24,
    PopDevIO = 25,
    PopCloudDevNewImage = 26,
    PopCloudDevUpload = 27,
    PopFeedSend = 28,
    PopFeedClose = 29,
    PopLockUnlock = 30,
    PopStartMode = 31,
    PopRedStudy1 = 32,
    PopRedStudy2 = 33,
    PopRedStudy3 = 34,
    PopRedStudyCancel = 35,
    PopRedCreate = 36,
    PopRedRelearn = 37,
    PopRedRemove = 38,
    PopAddminiAdd = 39,
    PopAddminiCancel = 40,
    PopLogin = 41,
    PopRouterSearch = 42,
    PopRouterAdd = 43,
};

// User page (its handler belongs to the account code).
enum UserTag : int {
    UserNewPassword = 1,
    UserNewInfo = 2,
    UserFeedlist = 3,
    UserLogoff = 5,
    UserCloudDev = 6,
    UserDown = 7,
    UserUp = 8,
};
