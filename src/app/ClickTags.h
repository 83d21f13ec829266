#pragma once
// The click tags of the main window's controls, one table per dispatcher.

// Left bar (onLeftBarClicked).
enum LeftBarTag : int {
    TabDevice = 1,
    TabUser = 2,
    TabMessage = 3,
    TabMore = 4,
    LangCN = 5,
    LangEN = 6,
};

// More page (onMorePageClicked).
enum MorePageTag : int {
    MoreAboutUs = 2,
    MoreFeedback = 3,
    MoreLock = 5,
    MoreUnlockScreen = 6,
    MoreTestConnection = 7,
};

// Popups, dimmer and lock screen (onPopupClicked).
enum PopupTag : int {
    PopDimmer = 0,
    PopNewTaskOpen = 3,
    PopTasksClose = 4,
    PopNewTaskOk = 5,
    PopNewTaskCancel = 6,
    PopAllOn = 7,
    PopAllOff = 8,
    PopRenameOk = 9,
    PopRenameCancel = 10,
    PopTouchMode = 11,
    PopPasswordOk = 12,
    PopPasswordCancel = 13,
    PopRegisterOk = 14,
    PopRegisterCancel = 15,
    PopDeviceName = 16,
    PopDevicePassword = 17,
    PopDeviceActivation = 18,
    PopDeviceSettingsClose = 19,
    PopCloudDeviceChange = 20,
    PopCloudDeviceRemove = 21,
    PopCloudDevicesFinish = 22,
    PopDeviceNewPicture = 23,
    PopDevicePictureChange = 24,
    PopDeviceIOSplit = 25,
    PopCloudDeviceNewPicture = 26,
    PopCloudDeviceUpload = 27,
    PopFeedbackSend = 28,
    PopFeedbackClose = 29,
    PopLockUnlock = 30,
    PopStartMode = 31,
    PopLearnOnce = 32,
    PopLearnTwice = 33,
    PopLearnThrice = 34,
    PopLearnCancel = 35,
    PopInfraredAdd = 36,
    PopInfraredRelearn = 37,
    PopInfraredRemove = 38,
    PopAddDeviceOk = 39,
    PopAddDeviceCancel = 40,
    PopLogin = 41,
    PopRouterSearch = 42,
    PopRouterJoin = 43,
};

// User page (its handler belongs to the account code).
enum UserPageTag : int {
    UserChangePassword = 1,
    UserChangeProfile = 2,
    UserFeedback = 3,
    UserLogOut = 5,
    UserCloudDevices = 6,
    UserSyncToLocal = 7,
    UserSyncToCloud = 8,
};
