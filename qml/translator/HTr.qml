pragma Singleton
import QtQuick 2.9

// Every text of the interface, in the current language. Each text is read
// again when hTranslator announces a new language, since every binding
// appends its (always empty) i18n.
QtObject {
    readonly property string accept: qsTr("Accept", "接受") + hTranslator.i18n
    readonly property string accepted: qsTr("Approved", "已同意") + hTranslator.i18n
    readonly property string activity: qsTr("Activity", "活动") + hTranslator.i18n
    readonly property string add: qsTr("Add", "添加") + hTranslator.i18n
    readonly property string addAdminSuccessed: qsTr("Add administrator request has been sent, please wait for consent", "添加管理员成功") + hTranslator.i18n
    readonly property string addBanUsers: qsTr("Add banned users", "添加禁言用户") + hTranslator.i18n
    readonly property string addBlackResultFailed: qsTr("Failed to add to the blacklist", "加入黑名单失败") + hTranslator.i18n
    readonly property string addBlackResultOk: qsTr("Added to the blacklist", "已加入黑名单") + hTranslator.i18n
    readonly property string added: qsTr("Added", "已添加") + hTranslator.i18n
    readonly property string addedSuccessfully: qsTr("Added successfully", "添加成功") + hTranslator.i18n
    readonly property string addFriend: qsTr("Add friend", "添加好友") + hTranslator.i18n
    readonly property string addGroupManagers: qsTr("Add managers", "添加管理员") + hTranslator.i18n
    readonly property string addGroupManagersFailed: qsTr("Failed to add managers", "添加管理员失败") + hTranslator.i18n
    readonly property string addGroupMembersFailed: qsTr("Failed to add members", "添加成员失败") + hTranslator.i18n
    readonly property string addGroupMembersHaveExisted: qsTr("The members are already in the group", "成员已在群中") + hTranslator.i18n
    readonly property string addGroupMembersNeedAgreed: qsTr("The invitation is waiting for approval", "邀请等待同意") + hTranslator.i18n
    readonly property string addGroupMembersOnlyAdminOrOwner: qsTr("Only the owner or managers can add members", "只有群主或管理员可以添加成员") + hTranslator.i18n
    readonly property string addGroupMembersSuccessed: qsTr("Members added", "添加成员成功") + hTranslator.i18n
    readonly property string addGroupTip: qsTr("Add Group Chat", "添加群") + hTranslator.i18n
    readonly property string addMembers: qsTr("Add members", "添加成员") + hTranslator.i18n
    readonly property string advertise: qsTr("Advertising", "广告") + hTranslator.i18n
    readonly property string agreeTip: qsTr("Please agree the terms", "请先勾选同意使用条款") + hTranslator.i18n
    readonly property string all: qsTr("All", "全部") + hTranslator.i18n
    readonly property string allFiles: qsTr("All files", "所有文件") + hTranslator.i18n
    readonly property string allow: qsTr("Allow", "允许") + hTranslator.i18n
    readonly property string allowedSuccessfully: qsTr("Allowed", "已允许") + hTranslator.i18n
    readonly property string allowMessageNotification: qsTr("Allow message notifications", "允许消息通知") + hTranslator.i18n
    readonly property string allRefusedToJoinGroup: qsTr("Everyone refused to join the group", "所有人都拒绝了入群") + hTranslator.i18n
    readonly property string approved: qsTr(" Accept ", "同意") + hTranslator.i18n
    readonly property string apps: qsTr("Apps", "应用") + hTranslator.i18n
    readonly property string atAll: qsTr("@ all", "@所有人") + hTranslator.i18n
    readonly property string atMe: qsTr("@ me", "@我") + hTranslator.i18n
    readonly property string audio: qsTr("Audio", "语音") + hTranslator.i18n
    readonly property string autoMoveToTop: qsTr("Move to top automatically", "自动置顶") + hTranslator.i18n
    readonly property string backUp: qsTr("Back up", "备份") + hTranslator.i18n
    readonly property string bannedAll: qsTr("Total silence", "全员禁言") + hTranslator.i18n
    readonly property string bannedChat: qsTr("Ban chat", "禁言") + hTranslator.i18n
    readonly property string bannedJoin: qsTr("Ban anyone join", "禁止入群") + hTranslator.i18n
    readonly property string bannedPictures: qsTr("Ban pictures", "禁止发图片") + hTranslator.i18n
    readonly property string bannedSendPictures: qsTr("Sending pictures is banned in this group", "本群禁止发送图片") + hTranslator.i18n
    readonly property string bannedSendUrls: qsTr("Sending links is banned in this group", "本群禁止发送链接") + hTranslator.i18n
    readonly property string bannedSingleChat: qsTr("Private chat banned", "禁止私聊") + hTranslator.i18n
    readonly property string bannedSingleChatTip: qsTr("The group does not allow private chats between members", "本群禁止成员之间私聊") + hTranslator.i18n
    readonly property string bannedSpeechAll: qsTr("This group has banned speech", "本群已全员禁言") + hTranslator.i18n
    readonly property string bannedSpeechYourself: qsTr("You have been banned", "你已被禁言") + hTranslator.i18n
    readonly property string bannedUrls: qsTr("Ban links", "禁止发链接") + hTranslator.i18n
    readonly property string bestWishesForYou: qsTr("Best wishes for you", "恭喜发财，大吉大利") + hTranslator.i18n
    readonly property string blacklist: qsTr("Blacklist", "黑名单") + hTranslator.i18n
    readonly property string blacklistEmpty: qsTr("The blacklist is empty", "黑名单为空") + hTranslator.i18n
    readonly property string blockUser: qsTr("Block user", "拉黑") + hTranslator.i18n
    readonly property string cancel: qsTr("Cancel", "取消") + hTranslator.i18n
    readonly property string canceled: qsTr("Canceled", "已取消") + hTranslator.i18n
    readonly property string canceledOnTop: qsTr("Unpin", "取消置顶") + hTranslator.i18n
    readonly property string cancelJoin: qsTr("Cancel join", "取消加入") + hTranslator.i18n
    readonly property string changeBatch: qsTr("Change batch", "换一批") + hTranslator.i18n
    readonly property string changeGroupCode: qsTr("Change group password", "更换群口令") + hTranslator.i18n
    readonly property string chatHistories: qsTr("Chat histories", "聊天记录") + hTranslator.i18n
    readonly property string chatHostories: qsTr("Chat histories", "聊天记录") + hTranslator.i18n
    readonly property string chatRecordCount: qsTr("related chat records", "条相关聊天记录") + hTranslator.i18n
    readonly property string chats: qsTr("Chats", "聊天") + hTranslator.i18n
    readonly property string checkExchangeDetails: qsTr("Check exchange details", "查看兑换详情") + hTranslator.i18n
    readonly property string checkNetworkConnection: qsTr("Please check the network connection", "请检查网络连接") + hTranslator.i18n
    readonly property string checkRedEnvelopeDetails: qsTr("Check red envelope details", "查看红包详情") + hTranslator.i18n
    readonly property string checkSubscriptionDetails: qsTr("Check subscription details", "查看订阅详情") + hTranslator.i18n
    readonly property string checkTransferDetails: qsTr("Check transfer details", "查看转账详情") + hTranslator.i18n
    readonly property string childGroup: qsTr("Child group", "子群") + hTranslator.i18n
    readonly property string chooseAFile: qsTr("Choose a file", "选择文件") + hTranslator.i18n
    readonly property string chooseAImage: qsTr("Choose a picture", "选择图片") + hTranslator.i18n
    readonly property string chooseFile: qsTr("Choose file", "选择文件") + hTranslator.i18n
    readonly property string circle: qsTr("Circle", "圈子") + hTranslator.i18n
    readonly property string clearHistory: qsTr("Clear history", "清空聊天记录") + hTranslator.i18n
    readonly property string close: qsTr("Close", "关闭") + hTranslator.i18n
    readonly property string codeConflict: qsTr("Code existed", "口令已被使用") + hTranslator.i18n
    readonly property string codeDeny: qsTr("Your join request was rejected", "你无法加入该群") + hTranslator.i18n
    readonly property string codeEnterGroup: qsTr("Join group by code", "口令入群") + hTranslator.i18n
    readonly property string codeError: qsTr("Code error", "口令错误") + hTranslator.i18n
    readonly property string codeExpired: qsTr("Code expired", "口令已过期") + hTranslator.i18n
    readonly property string codeInviteonly: qsTr("Invite join only", "该群仅限邀请加入") + hTranslator.i18n
    readonly property string collectMore: qsTr("Collect more", "收起 更多") + hTranslator.i18n
    readonly property string confirmToJoin: qsTr("Confirm to join", "确认加入") + hTranslator.i18n
    readonly property string contacts: qsTr("Contacts", "通讯录") + hTranslator.i18n
    readonly property string contactsFileUnreadable: qsTr("The file holds no contacts to invite", "文件中没有可邀请的联系人") + hTranslator.i18n
    readonly property string continueEditing: qsTr("Continue", "继续编辑") + hTranslator.i18n
    readonly property string copy: qsTr("Copy", "复制") + hTranslator.i18n
    readonly property string createGroupCode: qsTr("Create group password", "创建群口令") + hTranslator.i18n
    readonly property string createGroupCodeTips: qsTr("Password make to enter the group quickly", "好友输入口令即可入群") + hTranslator.i18n
    readonly property string createGroupFailed: qsTr("Failed to create the group", "创建群失败") + hTranslator.i18n
    readonly property string crossGroupRemovalDuplicateMembers: qsTr("Remove duplicate members across groups", "跨群去重") + hTranslator.i18n
    readonly property string cut: qsTr("Cut", "剪切") + hTranslator.i18n
    readonly property string dataEditing: qsTr("Data editing", "编辑资料") + hTranslator.i18n
    readonly property string deduplicate: qsTr("Deduplicate", "去重") + hTranslator.i18n
    readonly property string deduplicateTips: qsTr("Members who are already in the bound groups will be removed", "已在绑定群中的成员将被移除") + hTranslator.i18n
    readonly property string del: qsTr("Delete", "删除") + hTranslator.i18n
    readonly property string delAndExit: qsTr("Delete and exit", "删除并退出") + hTranslator.i18n
    readonly property string delChat: qsTr("Delete chat", "删除聊天") + hTranslator.i18n
    readonly property string delFriend: qsTr("Delete friend", "删除好友") + hTranslator.i18n
    readonly property string delFriendSuccessed: qsTr("Friend deleted", "删除好友成功") + hTranslator.i18n
    readonly property string delFriendTip: qsTr("Delete this friend and the chat history?", "删除该好友并清空聊天记录？") + hTranslator.i18n
    readonly property string delGroupManagers: qsTr("Remove managers", "删除管理员") + hTranslator.i18n
    readonly property string delGroupManagersFailed: qsTr("Failed to remove managers", "删除管理员失败") + hTranslator.i18n
    readonly property string delGroupMembersFailed: qsTr("Failed to remove members", "删除成员失败") + hTranslator.i18n
    readonly property string delGroupMembersSuccessed: qsTr("Members removed", "删除成员成功") + hTranslator.i18n
    readonly property string delMembers: qsTr("Remove members", "删除成员") + hTranslator.i18n
    readonly property string delNotification: qsTr("Delete notification", "删除通知") + hTranslator.i18n
    readonly property string desktopNotification: qsTr("Desktop notification", "桌面通知") + hTranslator.i18n
    readonly property string disband: qsTr("Disband", "解散") + hTranslator.i18n
    readonly property string disbanded: qsTr("Disbanded", "已解散") + hTranslator.i18n
    readonly property string disbandedTip: qsTr("The group has been disbanded by its owner", "该群已被群主解散") + hTranslator.i18n
    readonly property string disbandFaild: qsTr("Disband failed", "解散失败") + hTranslator.i18n
    readonly property string disbandFaildTip: qsTr("The group could not be disbanded, please try again", "解散群失败，请重试") + hTranslator.i18n
    readonly property string disbandGroup: qsTr("Disband group", "解散群") + hTranslator.i18n
    readonly property string disbandGroupTip: qsTr("All members will be removed and the group disbanded. Continue?", "解散后所有成员将被移出群，是否继续？") + hTranslator.i18n
    readonly property string disbandSuccessed: qsTr("Disbanded", "解散成功") + hTranslator.i18n
    readonly property string disbandSuccessedTip: qsTr("The group has been disbanded", "该群已解散") + hTranslator.i18n
    readonly property string donotDisturb: qsTr("Do not disturb", "消息免打扰") + hTranslator.i18n
    readonly property string donotSendMessageDuration: qsTr("No messages for", "未发言时长") + hTranslator.i18n
    readonly property string download: qsTr("Download", "下载") + hTranslator.i18n
    readonly property string downloadFailed: qsTr("Download failed", "下载失败") + hTranslator.i18n
    readonly property string downloadWaitsForClick: qsTr("Waiting for a click: today's automatic download budget is used up", "等待点击：今天的自动下载额度已用完") + hTranslator.i18n
    readonly property string downloading: qsTr("Downloading", "下载中") + hTranslator.i18n
    readonly property string downloadTemplate: qsTr("Download template", "下载模板") + hTranslator.i18n
    readonly property string downloadVordaChatApp: qsTr("Download App", "下载应用") + hTranslator.i18n
    readonly property string draft: qsTr("[Draft]", "[草稿]") + hTranslator.i18n
    readonly property string dragonTigerRanking: qsTr("Ranking", "龙虎榜") + hTranslator.i18n
    readonly property string dropToPasteOrSend: qsTr("Drop to paste or send", "拖放到此处粘贴或发送") + hTranslator.i18n
    readonly property string dropToSend: qsTr("Drop to send", "拖放到此处发送") + hTranslator.i18n
    readonly property string emoticon: qsTr("Emoticon", "表情") + hTranslator.i18n
    readonly property string emptyTipAfternoon: qsTr("Good afternoon", "下午好") + hTranslator.i18n
    readonly property string emptyTipEvening: qsTr("Good evening", "晚上好") + hTranslator.i18n
    readonly property string emptyTipMiddleNight: qsTr("It is late, take a rest", "夜深了，注意休息") + hTranslator.i18n
    readonly property string emptyTipMorning: qsTr("Good morning", "早上好") + hTranslator.i18n
    readonly property string enterCodeJoinGroup: qsTr("Enter code to join group chat", "输入口令加入群") + hTranslator.i18n
    readonly property string enteredTooLong: qsTr("The text is too long", "输入内容过长") + hTranslator.i18n
    readonly property string enterNickOrUserID: qsTr("Enter a nickname or user ID", "输入昵称或用户ID") + hTranslator.i18n
    readonly property string enterRequestBecomeFriendInfo: qsTr("Enter a verification message", "输入验证信息") + hTranslator.i18n
    readonly property string etc: qsTr(" etc. ", " 等") + hTranslator.i18n
    readonly property string exchanged: qsTr("Exchanged", "已兑换") + hTranslator.i18n
    readonly property string exchangeQuickTip: qsTr("Quick exchange", "快速兑换") + hTranslator.i18n
    readonly property string exit: qsTr("Exit", "退出") + hTranslator.i18n
    readonly property string exitFaild: qsTr("Exit failed", "退出失败") + hTranslator.i18n
    readonly property string exitFaildTip: qsTr("Could not exit the group, please try again", "退出群失败，请重试") + hTranslator.i18n
    readonly property string exitGroup: qsTr("Exit group chat", "退出群聊") + hTranslator.i18n
    readonly property string exitGroupTip: qsTr("Exit the group chat will no longer receive messages from it", "退出后将不再接收此群聊消息") + hTranslator.i18n
    readonly property string exitSuccessed: qsTr("Exited", "退出成功") + hTranslator.i18n
    readonly property string exitSuccessedTip: qsTr("You have left the group", "你已退出该群") + hTranslator.i18n
    readonly property string expired: qsTr("Expired", "已过期") + hTranslator.i18n
    readonly property string externalShare: qsTr("External share", "外部分享") + hTranslator.i18n
    readonly property string faild: qsTr("Faild", "失败") + hTranslator.i18n
    readonly property string file: qsTr("File", "文件") + hTranslator.i18n
    readonly property string fileIsLowerLimit: qsTr("Unable to send an empty file", "无法发送空文件") + hTranslator.i18n
    readonly property string fileIsUpperLimit: qsTr("Current version cannot send file larger than 50M", "当前版本无法发送大小超过50M的文件") + hTranslator.i18n
    readonly property string fileNotAllowed: qsTr("Sending files is not allowed", "不允许发送文件") + hTranslator.i18n
    readonly property string fileNotAsAnnounced: qsTr("The file is not what was announced", "文件与声明的不符") + hTranslator.i18n
    readonly property string fileSaveFailed: qsTr("Failed to save the file", "文件保存失败") + hTranslator.i18n
    readonly property string fileSaveFinished: qsTr("File saved", "文件保存成功") + hTranslator.i18n
    readonly property string filter: qsTr("Filter", "筛选") + hTranslator.i18n
    readonly property string filterConditions: qsTr("Filter conditions", "筛选条件") + hTranslator.i18n
    readonly property string filterDurations: qsTr("Durations", "时长") + hTranslator.i18n
    readonly property string filtering: qsTr("Filtering", "筛选中") + hTranslator.i18n
    readonly property string filterMembersVeryActive: qsTr("Your members are very active ~", "群成员都很活跃") + hTranslator.i18n
    readonly property string filterNoTip: qsTr("No members match the conditions", "没有符合条件的成员") + hTranslator.i18n
    readonly property string finished: qsTr("Finished", "已完成") + hTranslator.i18n
    readonly property string fixedOnTop: qsTr("Pin", "置顶") + hTranslator.i18n
    readonly property string fixedOnTopLabel: qsTr("Pinned message", "置顶消息") + hTranslator.i18n
    readonly property string flashExchange: qsTr("Flash exchange", "闪兑") + hTranslator.i18n
    readonly property string formatErrorTip: qsTr("The file format does not match its content", "文件格式与内容不符") + hTranslator.i18n
    readonly property string forward: qsTr("Forward", "转发") + hTranslator.i18n
    readonly property string forwardOneByOne: qsTr("Forward one by one", "逐条转发") + hTranslator.i18n
    readonly property string forwardTo: qsTr("Forward to", "转发给") + hTranslator.i18n
    readonly property string founder: qsTr("Founder", "创始人") + hTranslator.i18n
    readonly property string fraudulent: qsTr("Fraud", "诈骗") + hTranslator.i18n
    readonly property string friendAddOk: qsTr("Friend added", "添加好友成功") + hTranslator.i18n
    readonly property string friendVerification: qsTr("Friend verification", "好友验证") + hTranslator.i18n
    readonly property string functionDeveloping: qsTr("Coming soon", "功能开发中") + hTranslator.i18n
    readonly property string functionDevelopingTip: qsTr("Function is developing, please try on next version", "功能开发中，请在下个版本中尝试") + hTranslator.i18n
    readonly property string getVerifyCode: qsTr("获取验证码") + hTranslator.i18n
    readonly property string gotoBottom: qsTr("Goto Bottom", "转到底部") + hTranslator.i18n
    readonly property string gotoTop: qsTr("Goto Top", "转到顶部") + hTranslator.i18n
    readonly property string group: qsTr("Groups", "群组") + hTranslator.i18n
    readonly property string groupChildRemoveTip0: qsTr("Remove the selected child groups?", "移除选中的子群？") + hTranslator.i18n
    readonly property string groupChildRemoveTip1: qsTr("Click Finished to unbind with the main group", "移除后子群将成为普通群") + hTranslator.i18n
    readonly property string groupCode: qsTr("Group code", "群口令") + hTranslator.i18n
    readonly property string groupEdit: qsTr("Edit", "编辑") + hTranslator.i18n
    readonly property string groupEndEditing: qsTr("Done", "完成") + hTranslator.i18n
    readonly property string groupICreated: qsTr("Created", "我创建的群") + hTranslator.i18n
    readonly property string groupIJoined: qsTr("Joined", "我加入的群") + hTranslator.i18n
    readonly property string groupIManage: qsTr("Managed", "我管理的群") + hTranslator.i18n
    readonly property string groupManager: qsTr("Group Manager", "管理员") + hTranslator.i18n
    readonly property string groupMembersFull: qsTr("The group is full", "群成员已满") + hTranslator.i18n
    readonly property string groupNotFound: qsTr("Group not found", "群不存在") + hTranslator.i18n
    readonly property string groupNotice: qsTr("Group notice", "群公告") + hTranslator.i18n
    readonly property string groupNoticeEmptyManagers: qsTr("No notice yet, click edit to publish one", "暂无公告，点击编辑发布") + hTranslator.i18n
    readonly property string groupNoticeEmptyTip: qsTr("No group notice", "暂无公告") + hTranslator.i18n
    readonly property string groupNotification: qsTr("Group notification", "群通知") + hTranslator.i18n
    readonly property string groupOwner: qsTr("Owner", "群主") + hTranslator.i18n
    readonly property string groupSettings: qsTr("Group settings", "群设置") + hTranslator.i18n
    readonly property string groupsInCommon: qsTr("Groups in common", "共同群聊") + hTranslator.i18n
    readonly property string groupsYouManager: qsTr("Groups you manage", "你管理的群") + hTranslator.i18n
    readonly property string harassment: qsTr("Harassment", "骚扰") + hTranslator.i18n
    readonly property string hasBeenSendBack: qsTr("Has been sent back", "已退回") + hTranslator.i18n
    readonly property string hasCopyed: qsTr("Copied", "已复制") + hTranslator.i18n
    readonly property string imageFiles: qsTr("Image files", "图片文件") + hTranslator.i18n
    readonly property string informationModifyFailed: qsTr("Failed to modify the information", "资料修改失败") + hTranslator.i18n
    readonly property string introduction: qsTr("Introduction", "简介") + hTranslator.i18n
    readonly property string introductionGroup: qsTr("Group introduction", "群简介") + hTranslator.i18n
    readonly property string investmentAgency: qsTr("Investment agency", "投资机构") + hTranslator.i18n
    readonly property string invitating: qsTr("Inviting...", "邀请中") + hTranslator.i18n
    readonly property string invitationFailed: qsTr("Invitation failed", "邀请失败") + hTranslator.i18n
    readonly property string invitationSuccess: qsTr("Invitation sent", "邀请成功") + hTranslator.i18n
    readonly property string inviteFromContactsFile: qsTr("Invite from contacts file", "从通讯录文件邀请") + hTranslator.i18n
    readonly property string inviteStart: qsTr("Start inviting", "开始邀请") + hTranslator.i18n
    readonly property string kickOutByAdmin: qsTr("You have been forbidden to log in by admin", "你已被管理员禁止登录") + hTranslator.i18n
    readonly property string languageAndText: qsTr("Language", "语言") + hTranslator.i18n
    readonly property string launchedFlashExchange: qsTr("launched a flash exchange", "发起了闪兑") + hTranslator.i18n
    readonly property string lazyGroupManager: qsTr("This group manager is lazy and leaves nothing...", "这个群管理员很懒，什么都没有留下...") + hTranslator.i18n
    readonly property string lazyUser: qsTr("no intro", "暂无简介") + hTranslator.i18n
    readonly property string legalize: qsTr("Verified", "已认证") + hTranslator.i18n
    readonly property string loadingWelcomeInfo: qsTr("登录认证中...") + hTranslator.i18n
    readonly property string loadMore: qsTr("Load more", "查看 更多") + hTranslator.i18n
    readonly property string localUpload: qsTr("Local upload", "本地上传") + hTranslator.i18n
    readonly property string location: qsTr("Location", "位置") + hTranslator.i18n
    readonly property string login: qsTr("登  录") + hTranslator.i18n
    readonly property string loginCodeError: qsTr("验证码错误，请重新输入") + hTranslator.i18n
    readonly property string loginCodeInput: qsTr("请输入验证码") + hTranslator.i18n
    readonly property string loginCodeInputLabel: qsTr("Verification code", "验证码") + hTranslator.i18n
    readonly property string loginFailed: qsTr("Login failed", "登录失败") + hTranslator.i18n
    readonly property string loginLabel: qsTr("Login", "登录") + hTranslator.i18n
    readonly property string loginMeans: qsTr("Other login methods", "其他登录方式") + hTranslator.i18n
    readonly property string loginPhoneInput: qsTr("请输入手机号码") + hTranslator.i18n
    readonly property string loginPhoneInputLabel: qsTr("Phone number", "手机号") + hTranslator.i18n
    readonly property string mainGroup: qsTr("Main group", "主群") + hTranslator.i18n
    readonly property string managers: qsTr("Managers", "管理员") + hTranslator.i18n
    readonly property string managersBannedJoin: qsTr("The manager does not allow joining", "管理员禁止入群") + hTranslator.i18n
    readonly property string managersBannedRepeat: qsTr("The manager bans members of other groups", "管理员禁止重复成员入群") + hTranslator.i18n
    readonly property string markAllAsRead: qsTr("Mark all as read", "全部标为已读") + hTranslator.i18n
    readonly property string markedAsRead: qsTr("Mark as read", "标为已读") + hTranslator.i18n
    readonly property string me: qsTr("Me", "我") + hTranslator.i18n
    readonly property string members: qsTr("Members", "成员") + hTranslator.i18n
    readonly property string membersUnit: qsTr(" members", "人") + hTranslator.i18n
    readonly property string messageTone: qsTr("Message tone", "消息提示音") + hTranslator.i18n
    readonly property string messageTooLong: qsTr("Message too long", "消息过长") + hTranslator.i18n
    readonly property string messageTooLongTip: qsTr("The text you entered is too long to send", "输入的内容过长，无法发送") + hTranslator.i18n
    readonly property string mobileScanQRCodeDownload: qsTr("Scan with your phone to download", "手机扫码下载") + hTranslator.i18n
    readonly property string moneyAssistant: qsTr("Money assistant", "钱包助手") + hTranslator.i18n
    readonly property string more: qsTr("More", "更多") + hTranslator.i18n
    readonly property string multiSelect: qsTr("Select", "多选") + hTranslator.i18n
    readonly property string myFriend: qsTr("My friend", "我的好友") + hTranslator.i18n
    readonly property string myself: qsTr("Myself", "我自己") + hTranslator.i18n
    readonly property string needMyAllowedJoinGroupChat: qsTr("Inviting me to groups needs my approval", "邀请我进群需要我同意") + hTranslator.i18n
    readonly property string networkConnecting: qsTr("Connecting...", "连接中...") + hTranslator.i18n
    readonly property string networkDisconnect: qsTr("Network is disconnected, please check the connection", "网络断开，请检查网络连接") + hTranslator.i18n
    readonly property string newFriend: qsTr("New friend", "新的朋友") + hTranslator.i18n
    readonly property string news: qsTr("News", "资讯") + hTranslator.i18n
    readonly property string nick: qsTr("Nickname", "昵称") + hTranslator.i18n
    readonly property string nickInGroup: qsTr("Nickname in group", "群昵称") + hTranslator.i18n
    readonly property string noBanUser: qsTr("No banned users", "暂无禁言用户") + hTranslator.i18n
    readonly property string noFriendsRequestYet: qsTr("There are no friends request yet~", "暂无好友请求") + hTranslator.i18n
    readonly property string noGroup: qsTr("No groups", "暂无群组") + hTranslator.i18n
    readonly property string noLongerAcceptThemJoin: qsTr("No longer accept selected members to join", "不再接受所选成员入群") + hTranslator.i18n
    readonly property string nomoreMessages: qsTr("No more messages", "没有更多消息了") + hTranslator.i18n
    readonly property string nomoreNotifications: qsTr("No more notifications", "没有更多通知了") + hTranslator.i18n
    readonly property string nomorePrompts: qsTr("No more prompts next time", "不再提示") + hTranslator.i18n
    readonly property string noOperationLongTime: qsTr("No operation for a long time, please login again for security!", "由于您长时间未操作，为确保安全，请重新登录！") + hTranslator.i18n
    readonly property string noPendingGroupNotifications: qsTr("No pending group notifications", "暂无待处理的群通知") + hTranslator.i18n
    readonly property string noSearchResult: qsTr("No search result", "无搜索结果") + hTranslator.i18n
    readonly property string noSupportedMessage: qsTr("This message is not supported, please view it on the phone", "暂不支持该消息，请在手机上查看") + hTranslator.i18n
    readonly property string notFriendOfInvitedUsers: qsTr("You are not a friend of the invited users", "你不是被邀请用户的好友") + hTranslator.i18n
    readonly property string notGroupMember: qsTr("Not a group member", "不是群成员") + hTranslator.i18n
    readonly property string notGroupMemberTip: qsTr("The group has disbanded, or you have been removed from the group", "该群已解散，或你已被移出该群") + hTranslator.i18n
    readonly property string notification: qsTr("Notification", "通知") + hTranslator.i18n
    readonly property string notMeetGroupRules: qsTr("The users do not meet the group rules", "用户不符合入群规则") + hTranslator.i18n
    readonly property string officialNotification: qsTr("Official notification", "官方通知") + hTranslator.i18n
    readonly property string ok: qsTr("OK", "确定") + hTranslator.i18n
    readonly property string oneClickExitGroup: qsTr("Exit groups", "一键退群") + hTranslator.i18n
    readonly property string onlyAddedByAdmin: qsTr("Only managers can add members", "仅管理员可添加成员") + hTranslator.i18n
    readonly property string onlySupportsVCF: qsTr("Only VCF files are supported", "仅支持VCF文件") + hTranslator.i18n
    readonly property string open: qsTr("Open", "打开") + hTranslator.i18n
    readonly property string openFailed: qsTr("Open failed", "打开失败") + hTranslator.i18n
    readonly property string openFileFailedTip: qsTr("File is not exists", "文件不存在") + hTranslator.i18n
    readonly property string openFolder: qsTr("Open folder", "打开文件夹") + hTranslator.i18n
    readonly property string openGroupSettingsFailed: qsTr("Failed to open the group settings", "打开群设置失败") + hTranslator.i18n
    readonly property string openNeedAllowedJoin: qsTr("Joining needs approval", "入群需要验证") + hTranslator.i18n
    readonly property string openTemplateFolder: qsTr("Open folder", "打开文件夹") + hTranslator.i18n
    readonly property string operationFailed: qsTr("Operation failed", "操作失败") + hTranslator.i18n
    readonly property string otherViolations: qsTr("Other violations", "其他违规") + hTranslator.i18n
    readonly property string paste: qsTr("Paste", "粘贴") + hTranslator.i18n
    readonly property string pause: qsTr("Pause", "暂停") + hTranslator.i18n
    readonly property string pay: qsTr("Pay", "支付") + hTranslator.i18n
    readonly property string permissionDenied: qsTr("Permission denied", "没有权限") + hTranslator.i18n
    readonly property string phoneFormatTip: qsTr("Phone format Incorrect, please re-enter", "手机号格式错误，请重新输入") + hTranslator.i18n
    readonly property string phoneScanLabel: qsTr("Mobile Scan\nQR code login", "手机扫码登录") + hTranslator.i18n
    readonly property string phoneScanTip: qsTr("Open the app on your phone and scan the QR code to log in", "打开手机应用扫描二维码登录") + hTranslator.i18n
    readonly property string phoneScreenShotTip: qsTr("Screenshot the QR code and scan it with your phone", "截图二维码后用手机扫描") + hTranslator.i18n
    readonly property string picture: qsTr("Picture", "图片") + hTranslator.i18n
    readonly property string play: qsTr("Play", "播放") + hTranslator.i18n
    readonly property string pornographic: qsTr("Pornography", "色情") + hTranslator.i18n
    readonly property string price: qsTr("Price", "价格") + hTranslator.i18n
    readonly property string privacy: qsTr("Privacy", "隐私") + hTranslator.i18n
    readonly property string processing: qsTr("Processing", "处理中") + hTranslator.i18n
    readonly property string product: qsTr("Product", "产品") + hTranslator.i18n
    readonly property string project: qsTr("Project", "项目") + hTranslator.i18n
    readonly property string publish: qsTr("Publish", "发布") + hTranslator.i18n
    readonly property string quickInvite: qsTr("Quick to invite", "快速邀请") + hTranslator.i18n
    readonly property string quit: qsTr("Quit", "退出") + hTranslator.i18n
    readonly property string quitesFinalPrice: qsTr("Last price", "最新价") + hTranslator.i18n
    readonly property string quitesHighPrice: qsTr("High", "最高价") + hTranslator.i18n
    readonly property string quitesLowPrice: qsTr("Low", "最低价") + hTranslator.i18n
    readonly property string quitesVolume: qsTr("Volume", "成交量") + hTranslator.i18n
    readonly property string quotes: qsTr("Quotes", "行情") + hTranslator.i18n
    readonly property string quotesTime: qsTr("Time", "时间") + hTranslator.i18n
    readonly property string reachUpperLimit: qsTr("Limit reached", "已达上限") + hTranslator.i18n
    readonly property string reachUpperLimitAllInvited: qsTr("The invited users have reached the limit", "被邀请用户已达上限") + hTranslator.i18n
    readonly property string recall: qsTr("Recall", "撤回") + hTranslator.i18n
    readonly property string received: qsTr("Received", "已收到") + hTranslator.i18n
    readonly property string receiveMainGroupMessage: qsTr("Receive messages of the main group", "接收主群消息") + hTranslator.i18n
    readonly property string receiveRedEnvelope: qsTr("Received a red envelope", "收到红包") + hTranslator.i18n
    readonly property string redEnvelope: qsTr("Red envelope", "红包") + hTranslator.i18n
    readonly property string redo: qsTr("Redo", "重做") + hTranslator.i18n
    readonly property string reedit: qsTr("Re-edit", "重新编辑") + hTranslator.i18n
    readonly property string refreshRetry: qsTr("Refresh retry", "刷新重试") + hTranslator.i18n
    readonly property string reject: qsTr("Reject", "拒绝") + hTranslator.i18n
    readonly property string rejected: qsTr("Rejected", "已拒绝") + hTranslator.i18n
    readonly property string releaseChildGroupFaild: qsTr("Release failed", "解除失败") + hTranslator.i18n
    readonly property string releaseChildGroupFaildTip: qsTr("The child group could not be released", "子群解除失败") + hTranslator.i18n
    readonly property string releaseChildGroupSuccessed: qsTr("Released", "解除成功") + hTranslator.i18n
    readonly property string releaseChildGroupSuccessedTip: qsTr("The child group has been released", "子群已解除") + hTranslator.i18n
    readonly property string remark: qsTr("Remark", "备注") + hTranslator.i18n
    readonly property string removeAdminSuccessed: qsTr("Administrator removed", "移除管理员成功") + hTranslator.i18n
    readonly property string removeBanned: qsTr("Lift the ban", "解除禁言") + hTranslator.i18n
    readonly property string removeBlackResultFailed: qsTr("Failed to remove from the blacklist", "移出黑名单失败") + hTranslator.i18n
    readonly property string removeBlackResultOk: qsTr("Removed from the blacklist", "已移出黑名单") + hTranslator.i18n
    readonly property string removeInactiveMembers: qsTr("Remove inactive members", "移除不活跃成员") + hTranslator.i18n
    readonly property string removeThisMember: qsTr("Remove this member", "移除该成员") + hTranslator.i18n
    readonly property string report: qsTr("Report", "举报") + hTranslator.i18n
    readonly property string reportReasonSelectLabel: qsTr("Select a reason", "选择举报原因") + hTranslator.i18n
    readonly property string requestCanceledFixedOnTop: qsTr("Unpin this message?", "取消置顶该消息？") + hTranslator.i18n
    readonly property string requestClearGroupNoticeOrNo: qsTr("Clear the group notice?", "清空群公告？") + hTranslator.i18n
    readonly property string requestClearHistory: qsTr("Clear this chat all history?", "清空此聊天的全部记录？") + hTranslator.i18n
    readonly property string requestDelMembers: qsTr("Delete the selected members?", "删除所选成员？") + hTranslator.i18n
    readonly property string requestExitEditGroupNoticeOrNo: qsTr("Cancel this edit?", "退出本次编辑？") + hTranslator.i18n
    readonly property string requestOneClickedExitGroup: qsTr("Are you sure to leave the selected group?", "退出选中的群？") + hTranslator.i18n
    readonly property string requestPublishOrNo: qsTr("This notice will inform all members, Will it be published?", "该公告会通知全部群成员，是否发布？") + hTranslator.i18n
    readonly property string requestRemoveBlacklistBeforeAddFriend: qsTr("The user is in your blacklist; remove and add as friend?", "该用户在你的黑名单中，是否移出并添加好友？") + hTranslator.i18n
    readonly property string resend: qsTr("重新获取") + hTranslator.i18n
    readonly property string restore: qsTr("Restore", "还原") + hTranslator.i18n
    readonly property string retryDownload: qsTr("Retry", "重新下载") + hTranslator.i18n
    readonly property string saveAs: qsTr("Save as", "另存为") + hTranslator.i18n
    readonly property string saveTemplate: qsTr("Save template", "保存模板") + hTranslator.i18n
    readonly property string screenshot: qsTr("Screenshot", "截图") + hTranslator.i18n
    readonly property string screenshotHideVordaChat: qsTr("Screenshot without this window", "截图时隐藏当前窗口") + hTranslator.i18n
    readonly property string search: qsTr("Search", "搜索") + hTranslator.i18n
    readonly property string searchContactOrGroupOnline: qsTr("Search contacts or groups online", "在线搜索联系人或群") + hTranslator.i18n
    readonly property string searchFriends: qsTr("Search phone number or Vorda Chat ID", "搜索好友") + hTranslator.i18n
    readonly property string secondUnit: qsTr("s", "秒") + hTranslator.i18n
    readonly property string selectAll: qsTr("Select all", "全选") + hTranslator.i18n
    readonly property string selected: qsTr("Selected", "已选") + hTranslator.i18n
    readonly property string send: qsTr("Send", "发送") + hTranslator.i18n
    readonly property string sendFailed: qsTr("Send failed", "发送失败") + hTranslator.i18n
    readonly property string sendFileTip: qsTr("Send file", "发送文件") + hTranslator.i18n
    readonly property string sendFriendVerifyRequest: qsTr("Send friend request", "发送好友验证") + hTranslator.i18n
    readonly property string sending: qsTr("Sending", "发送中") + hTranslator.i18n
    readonly property string sendMessage: qsTr("Send message", "发消息") + hTranslator.i18n
    readonly property string sendPictureTip: qsTr("Send picture", "发送图片") + hTranslator.i18n
    readonly property string sendRedEnvelope: qsTr("Send red envelope", "发红包") + hTranslator.i18n
    readonly property string sendRequestToBeAFriendSuccessfully: qsTr("Friend request sent", "好友请求已发送") + hTranslator.i18n
    readonly property string settingSuccessed: qsTr("Saved", "设置成功") + hTranslator.i18n
    readonly property string showDetails: qsTr("Show details", "查看详情") + hTranslator.i18n
    readonly property string singleBanList: qsTr("Banned members", "禁言名单") + hTranslator.i18n
    readonly property string size: qsTr("Size", "大小") + hTranslator.i18n
    readonly property string someoneAtMe: qsTr("[Someone @ me]", "[有人@我]") + hTranslator.i18n
    readonly property string someoneHistories: qsTr("'s chat histories", "成员聊天记录") + hTranslator.i18n
    readonly property string someoneRecall: qsTr(" has recall a message", " 撤回了一条消息") + hTranslator.i18n
    readonly property string startDownload: qsTr("Start download", "开始下载") + hTranslator.i18n
    readonly property string stop: qsTr("Stop", "停止") + hTranslator.i18n
    readonly property string subscription: qsTr("Subscription", "订阅") + hTranslator.i18n
    readonly property string successfulOperation: qsTr("Done", "操作成功") + hTranslator.i18n
    readonly property string switchLanguage: qsTr("Language", "切换语言") + hTranslator.i18n
    readonly property string syncTo: qsTr("Sync to", "同步到") + hTranslator.i18n
    readonly property string syncToTip: qsTr("Messages will also be sent to the chosen contacts", "消息将同步发送给选中的联系人") + hTranslator.i18n
    readonly property string syncToTitle: qsTr("Sync targets", "同步对象") + hTranslator.i18n
    readonly property string systemSettings: qsTr("System settings", "系统设置") + hTranslator.i18n
    readonly property string templateDownloadFailed: qsTr("Template download failed", "模板下载失败") + hTranslator.i18n
    readonly property string templateDownloadSucceeded: qsTr("Template downloaded", "模板下载成功") + hTranslator.i18n
    readonly property string terms: qsTr("Terms of use", "使用条款") + hTranslator.i18n
    readonly property string termsContent: qsTr("1. Vorda Chat is a messaging service. By signing in you agree to use it lawfully and to respect other users.\n\n2. You are responsible for the content you send. Content that is fraudulent, pornographic, harassing or otherwise unlawful may be reported and removed, and the account that sent it may be suspended.\n\n3. Your messages are stored on your devices and on our servers only as long as needed to deliver them. We do not sell your personal data.", "使用条款内容") + hTranslator.i18n
    readonly property string timedOut: qsTr("Timed out", "已超时") + hTranslator.i18n
    readonly property string timeLeft: qsTr("Time left", "剩余时间") + hTranslator.i18n
    readonly property string tips: qsTr("Tips", "提示") + hTranslator.i18n
    readonly property string todayHighPrice: qsTr("Today's high", "今日最高") + hTranslator.i18n
    readonly property string todayLowPrice: qsTr("Today's low", "今日最低") + hTranslator.i18n
    readonly property string tooDeserted: qsTr("It's too deserted, so invite your friends to be noisy!", "这里太冷清了，赶紧邀请好友呱噪起来吧！") + hTranslator.i18n
    readonly property string toppedSessionsHasReachedLimit: qsTr("The number of pinned chats has reached the limit", "置顶聊天已达上限") + hTranslator.i18n
    readonly property string topSession: qsTr("Pin chat", "置顶聊天") + hTranslator.i18n
    readonly property string total24h: qsTr("24h total", "24小时成交") + hTranslator.i18n
    readonly property string tradePercent: qsTr("Change", "涨跌幅") + hTranslator.i18n
    readonly property string transfer: qsTr("Transfer", "转账") + hTranslator.i18n
    readonly property string transferGroup: qsTr("Transfer group", "转让群") + hTranslator.i18n
    readonly property string transferGroupFailed: qsTr("Transfer failed", "转让失败") + hTranslator.i18n
    readonly property string transferGroupSuccessed: qsTr("Transferred", "转让成功") + hTranslator.i18n
    readonly property string transferGroupSuccessedTip: qsTr("The group has been transferred", "群已转让") + hTranslator.i18n
    readonly property string transferTo: qsTr("Transfer to", "转让给") + hTranslator.i18n
    readonly property string translate: qsTr("Translate", "翻译") + hTranslator.i18n
    readonly property string uid: qsTr("Vorda Chat ID: ", "ID") + hTranslator.i18n
    readonly property string unableTransfer: qsTr("Unable to transfer", "无法转让") + hTranslator.i18n
    readonly property string unableTransferTip: qsTr("There is no member to transfer the group to", "没有可以转让的成员") + hTranslator.i18n
    readonly property string unbind: qsTr("Unbind", "解除绑定") + hTranslator.i18n
    readonly property string underConstruction: qsTr("Under construction", "建设中") + hTranslator.i18n
    readonly property string undo: qsTr("Undo", "撤销") + hTranslator.i18n
    readonly property string unknownTypeMessage: qsTr("[Unknown type message]", "[未知类型消息]") + hTranslator.i18n
    readonly property string unpinSession: qsTr("Unpin chat", "取消置顶") + hTranslator.i18n
    readonly property string updateLog: qsTr("Update log", "更新日志") + hTranslator.i18n
    readonly property string updateNow: qsTr("Update now", "立即更新") + hTranslator.i18n
    readonly property string updateSuccessed: qsTr("Updated", "修改成功") + hTranslator.i18n
    readonly property string updateSuccessedTip: qsTr("Your information has been updated", "资料已更新") + hTranslator.i18n
    readonly property string upgradeGroup: qsTr("Upgrade group", "升级群") + hTranslator.i18n
    readonly property string userInfo: qsTr("Profile", "个人资料") + hTranslator.i18n
    readonly property string value: qsTr("Value", "市值") + hTranslator.i18n
    readonly property string valueRank: qsTr("Value rank", "市值排名") + hTranslator.i18n
    readonly property string version: qsTr("Version", "版本") + hTranslator.i18n
    readonly property string versionDiscovery: qsTr("New version available", "发现新版本") + hTranslator.i18n
    readonly property string versionLabel: qsTr("Version: ", "版本：") + hTranslator.i18n
    readonly property string video: qsTr("Video", "视频") + hTranslator.i18n
    readonly property string vordaCard: qsTr("Vorda card", "名片") + hTranslator.i18n
    readonly property string vordaChat: qsTr("Vorda Chat", "Vorda Chat") + hTranslator.i18n
    readonly property string vordaChatContacts: qsTr("Vorda Chat Contacts", "联系人") + hTranslator.i18n
    readonly property string vordaChatGroups: qsTr("Vorda Chat Groups", "群组") + hTranslator.i18n
    readonly property string vordaChatTranslate: qsTr("Vorda translate", "Vorda 翻译") + hTranslator.i18n
    readonly property string vordaPayNotification: qsTr("Pay Notification", "Vorda Pay 通知") + hTranslator.i18n
    readonly property string welcomeInfo: qsTr("Start your digital life here", "从这里开启你的数字生活") + hTranslator.i18n
    readonly property string welcomeLabel: qsTr("Welcome to", "欢迎来到") + hTranslator.i18n
    readonly property string withoutPermission: qsTr("No permission", "无权限") + hTranslator.i18n
    readonly property string withoutPermissionTip: qsTr("You have no permission for this operation", "你没有该操作的权限") + hTranslator.i18n
    readonly property string yesterday: qsTr("Yesterday", "昨天") + hTranslator.i18n
    readonly property string youRecall: qsTr("You have recall a message", "你撤回了一条消息") + hTranslator.i18n
    readonly property string vordaPay: "Vorda Pay"
    // The wrapping key is Control with Enter; only a Mac calls it Command.
    readonly property string sendTip: qsTr("%1 to send, %2 to wrap.", "%1 发送，%2 换行")
                                      .arg("Enter").arg(Qt.platform.os === "osx" ? "Command + Enter" : "Ctrl + Enter")
                                      + hTranslator.i18n

    function charactersLeftOut(count, limit) {
        return qsTr("Limit %2: %1 characters left out", "超出%2字上限，已略去%1字").arg(count).arg(limit) + hTranslator.i18n
    }
    function reachManagersUpperLimit(upperLimit) {
        return qsTr("Select up to %1 managers this time", "本次最多选择%1个管理员").arg(upperLimit) + hTranslator.i18n
    }
    function membersCount(count) {
        return qsTr("Members: %1", "成员: %1人").arg(count) + hTranslator.i18n
    }
    function disbandTargetGroup(groupName) {
        return qsTr("Disband: %1", "解散: %1").arg(groupName) + hTranslator.i18n
    }
    function selectedMembersCount(count) {
        return qsTr("%1 member(s) select", "已选择%1个联系人").arg(count) + hTranslator.i18n
    }
    function requestCreateSubgroup(userName, subgroupName) {
        return qsTr("%1 requests to create subgroup %2", "%1请求创建子群%2").arg(userName).arg(subgroupName) + hTranslator.i18n
    }
    function requestCreateSubgroupAccepted(userName, subgroupName) {
        return qsTr("%1 has allowed you to create subgroup %2 requests", "%1允许了你创建子群%2的申请").arg(userName).arg(subgroupName) + hTranslator.i18n
    }
    function requestCreateSubgroupRejected(userName, subgroupName) {
        return qsTr("%1 has rejected your request to create subgroup %2", "%1拒绝了你创建子群%2的申请").arg(userName).arg(subgroupName) + hTranslator.i18n
    }
    function requestGrantAdmin(userName, groupName) {
        return qsTr("%1 add you as the administrator of %2, do you agree?", "%1添加您为%2的管理员，是否同意？").arg(userName).arg(groupName) + hTranslator.i18n
    }
    function requestGrantAdminAccepted(userName, groupName) {
        return qsTr("%1 agrees to be the administrator of %2", "%1同意成为%2的管理员").arg(userName).arg(groupName) + hTranslator.i18n
    }
    function requestGrantAdminRejected(userName, groupName) {
        return qsTr("%1 refuses to become the administrator of %2", "%1拒绝成为%2的管理员").arg(userName).arg(groupName) + hTranslator.i18n
    }
    function requestAddedToGroup(userName, groupName) {
        return qsTr("%1 invites you to join %2", "%1邀请您加入%2").arg(userName).arg(groupName) + hTranslator.i18n
    }
    function requestAddedToGroupAccepted(userName, groupName) {
        return qsTr("%1 accepts your invitation and joins %2", "%1接受了您的邀请并加入%2").arg(userName).arg(groupName) + hTranslator.i18n
    }
    function requestAddedToGroupRejected(userName, groupName) {
        return qsTr("%1 rejected the invitation to join %2", "%1拒绝了加入%2的邀请").arg(userName).arg(groupName) + hTranslator.i18n
    }
    function kickOut(kickOutTime) {
        return qsTr("Your account is logged in on another device at %1. This client has logged out. If that is not you, please change your login password in time.", "当前帐号于%1已在其它设备上登录。此客户端已退出登录。如这不是你的操作，请及时修改密码。").arg(kickOutTime) + hTranslator.i18n
    }
    function unreadNewMessage(count) {
        return qsTr("%1 new messages", "%1条新消息").arg(count) + hTranslator.i18n
    }
    function unreadMessage(count) {
        return qsTr("%1 unread messages", "%1条未读消息").arg(count) + hTranslator.i18n
    }
    function receivedTransfer(someone) {
        return qsTr("Received %1 transfer", "收到%1的转帐").arg(someone) + hTranslator.i18n
    }
    function historiesTitle(account, group) {
        return qsTr("You focus on %1 in group chat %2", "你在群聊 %2 中盯住了 %1").arg(account).arg(group) + hTranslator.i18n
    }
    function reachGroupsUpperLimit(upperLimit) {
        return qsTr("Select up to %1 groups this time", "本次最多选择%1个群").arg(upperLimit) + hTranslator.i18n
    }
    function selectedGroupsCount(count) {
        return qsTr("%1 group(s) select", "已选择%1个群组").arg(count) + hTranslator.i18n
    }
    function selectedUsersCount(count) {
        return qsTr("%1 user(s) select", "已选择%1个成员").arg(count) + hTranslator.i18n
    }
    function matchMaxTip(maxValue) {
        return qsTr("Select up to %1 contacts and groups", "最多选择%1个联系人和群组").arg(maxValue) + hTranslator.i18n
    }
    function daysWithUnit(days) {
        return qsTr("%1 days", "%1天").arg(days) + hTranslator.i18n
    }
    function confirmRemove(num) {
        return qsTr("Confirm remove %1 members", "确定移除（%1）人").arg(num) + hTranslator.i18n
    }
    function requestRemoveInactiveMembers(num) {
        return qsTr("Are you sure you want to remove the selected %1 group members?", "你确定要移除选中的%1个群成员吗？").arg(num) + hTranslator.i18n
    }
    function leaveGroupsOk(count) {
        return qsTr("Exit group successfully: %1", "成功退群：%1个").arg(count) + hTranslator.i18n
    }
    function leaveGroupsFaild(okCount, faildCount) {
        return qsTr("Exit group successfully: %1,\nunsuccessfully: %2", "成功退群：%1个，\n失败退群：%2个").arg(okCount).arg(faildCount) + hTranslator.i18n
    }
    function leaveGroupsProgress(okCount, totalCount) {
        return qsTr("Processing... please wait:\n%1/%2", "正在处理中，请稍候：\n%1/%2").arg(okCount).arg(totalCount) + hTranslator.i18n
    }
    function addFriendSayHello(myName) {
        return qsTr("Hello, I am %1, I am very glad to meet you!", "你好，我是%1，很高兴认识你！").arg(myName) + hTranslator.i18n
    }
    function someoneOpenInvitedToGroupVerification(someoneName) {
        return qsTr("%1 has been opened the invited to group verification, please wait for the other party to agree to enter the group invitation", "%1已开启被邀请进群验证，请等待对方同意进群邀请").arg(someoneName) + hTranslator.i18n
    }
    function managersBannedSomeoneJoin(someoneName) {
        return qsTr("The manager prohibits %1 from joining the group", "管理员禁止%1加入群组").arg(someoneName) + hTranslator.i18n
    }
    function someoneJoinTooMuchGroups(someoneName) {
        return qsTr("%1 has joined the maximum number of groups, add failed", "%1加入的群组数量已达上限，添加失败").arg(someoneName) + hTranslator.i18n
    }
    function someoneJoinIsNotFriend(someoneName) {
        return qsTr("You are not a friend of %1, please add a friend first.", "你不是%1的好友，请添加好友后再进行操作").arg(someoneName) + hTranslator.i18n
    }
    function someoneRefusedToJoinGroup(someoneName) {
        return qsTr("%1 refused to join the group chat", "%1拒绝加入群聊").arg(someoneName) + hTranslator.i18n
    }
    function introductionString(intro) {
        return introduction + ": " + intro
    }
    function addMemberDuplicate(userName, groupName, usrSize) {
        var others = usrSize > 1 ? qsTr(" etc. ", " 等用户") + hTranslator.i18n : " "
        return qsTr("The group administrator has enabled the cross-group repeat member forbidden setting. %1%2needs to exit the group \"%3\" first and then enter the current group.", "群管理员已开启跨群重复成员禁入设置，%1%2需要先退出群 “%3”，再进入当前群").arg(userName).arg(others).arg(groupName) + hTranslator.i18n
    }
    function someoneApprovepToAdded(count, isAll) {
        if (isAll)
            return qsTr("The %1 users you have invited have been invited to enter the group verification, Please wait for the other party to agree to the group invitation", "你邀请的%1个用户已开启被邀请进群验证，请等待对方同意进群邀请").arg(count) + hTranslator.i18n
        return qsTr("%1 users you invited have been invited to enter the group verification, The remaining users do not meet the group entry rules and the addition fails", "您邀请的%1个用户已开启被邀请进群验证，其余用户不符合进群规则，添加失败").arg(count) + hTranslator.i18n
    }
}
