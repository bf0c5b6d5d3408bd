<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>HTr</name>
    <message>
        <source>Accept</source>
        <comment>接受</comment>
        <translation>接受</translation>
    </message>
    <message>
        <source>Approved</source>
        <comment>已同意</comment>
        <translation>已同意</translation>
    </message>
    <message>
        <source> Accept </source>
        <comment>同意</comment>
        <translation>同意</translation>
    </message>
    <message>
        <source>Activity</source>
        <comment>活动</comment>
        <translation>活動</translation>
    </message>
    <message>
        <source>Add</source>
        <comment>添加</comment>
        <translation>新增</translation>
    </message>
    <message>
        <source>Add administrator request has been sent, please wait for consent</source>
        <comment>添加管理员成功</comment>
        <translation>新增管理員成功</translation>
    </message>
    <message>
        <source>Add banned users</source>
        <comment>添加禁言用户</comment>
        <translation>新增禁言使用者</translation>
    </message>
    <message>
        <source>Failed to add to the blacklist</source>
        <comment>加入黑名单失败</comment>
        <translation>加入黑名單失敗</translation>
    </message>
    <message>
        <source>Added to the blacklist</source>
        <comment>已加入黑名单</comment>
        <translation>已加入黑名單</translation>
    </message>
    <message>
        <source>Added</source>
        <comment>已添加</comment>
        <translation>已新增</translation>
    </message>
    <message>
        <source>Added successfully</source>
        <comment>添加成功</comment>
        <translation>新增成功</translation>
    </message>
    <message>
        <source>Add friend</source>
        <comment>添加好友</comment>
        <translation>新增好友</translation>
    </message>
    <message>
        <source>Add managers</source>
        <comment>添加管理员</comment>
        <translation>新增管理員</translation>
    </message>
    <message>
        <source>Failed to add managers</source>
        <comment>添加管理员失败</comment>
        <translation>新增管理員失敗</translation>
    </message>
    <message>
        <source>Failed to add members</source>
        <comment>添加成员失败</comment>
        <translation>新增成員失敗</translation>
    </message>
    <message>
        <source>The members are already in the group</source>
        <comment>成员已在群中</comment>
        <translation>成員已在群中</translation>
    </message>
    <message>
        <source>The invitation is waiting for approval</source>
        <comment>邀请等待同意</comment>
        <translation>邀請等待同意</translation>
    </message>
    <message>
        <source>Only the owner or managers can add members</source>
        <comment>只有群主或管理员可以添加成员</comment>
        <translation>只有群主或管理員可以新增成員</translation>
    </message>
    <message>
        <source>Members added</source>
        <comment>添加成员成功</comment>
        <translation>新增成員成功</translation>
    </message>
    <message>
        <source>Add Group Chat</source>
        <comment>添加群</comment>
        <translation>新增群</translation>
    </message>
    <message>
        <source>Add members</source>
        <comment>添加成员</comment>
        <translation>新增成員</translation>
    </message>
    <message>
        <source>Advertising</source>
        <comment>广告</comment>
        <translation>廣告</translation>
    </message>
    <message>
        <source>Please agree the terms</source>
        <comment>请先勾选同意使用条款</comment>
        <translation>請先勾選同意使用條款</translation>
    </message>
    <message>
        <source>All</source>
        <comment>全部</comment>
        <translation>全部</translation>
    </message>
    <message>
        <source>All files</source>
        <comment>所有文件</comment>
        <translation>所有檔案</translation>
    </message>
    <message>
        <source>Allow</source>
        <comment>允许</comment>
        <translation>允許</translation>
    </message>
    <message>
        <source>Allowed</source>
        <comment>已允许</comment>
        <translation>已允許</translation>
    </message>
    <message>
        <source>Allow message notifications</source>
        <comment>允许消息通知</comment>
        <translation>允許訊息通知</translation>
    </message>
    <message>
        <source>Everyone refused to join the group</source>
        <comment>所有人都拒绝了入群</comment>
        <translation>所有人都拒絕了入群</translation>
    </message>
    <message>
        <source>Apps</source>
        <comment>应用</comment>
        <translation>應用</translation>
    </message>
    <message>
        <source>@ all</source>
        <comment>@所有人</comment>
        <translation>@所有人</translation>
    </message>
    <message>
        <source>@ me</source>
        <comment>@我</comment>
        <translation>@我</translation>
    </message>
    <message>
        <source>Audio</source>
        <comment>语音</comment>
        <translation>語音</translation>
    </message>
    <message>
        <source>Move to top automatically</source>
        <comment>自动置顶</comment>
        <translation>自動置頂</translation>
    </message>
    <message>
        <source>Back up</source>
        <comment>备份</comment>
        <translation>備份</translation>
    </message>
    <message>
        <source>Total silence</source>
        <comment>全员禁言</comment>
        <translation>全員禁言</translation>
    </message>
    <message>
        <source>Ban chat</source>
        <comment>禁言</comment>
        <translation>禁言</translation>
    </message>
    <message>
        <source>Ban anyone join</source>
        <comment>禁止入群</comment>
        <translation>禁止入群</translation>
    </message>
    <message>
        <source>Ban pictures</source>
        <comment>禁止发图片</comment>
        <translation>禁止發圖片</translation>
    </message>
    <message>
        <source>Sending pictures is banned in this group</source>
        <comment>本群禁止发送图片</comment>
        <translation>本群禁止傳送圖片</translation>
    </message>
    <message>
        <source>Sending links is banned in this group</source>
        <comment>本群禁止发送链接</comment>
        <translation>本群禁止傳送連結</translation>
    </message>
    <message>
        <source>Private chat banned</source>
        <comment>禁止私聊</comment>
        <translation>禁止私聊</translation>
    </message>
    <message>
        <source>The group does not allow private chats between members</source>
        <comment>本群禁止成员之间私聊</comment>
        <translation>本群禁止成員之間私聊</translation>
    </message>
    <message>
        <source>This group has banned speech</source>
        <comment>本群已全员禁言</comment>
        <translation>本群已全員禁言</translation>
    </message>
    <message>
        <source>You have been banned</source>
        <comment>你已被禁言</comment>
        <translation>你已被禁言</translation>
    </message>
    <message>
        <source>Ban links</source>
        <comment>禁止发链接</comment>
        <translation>禁止發連結</translation>
    </message>
    <message>
        <source>Best wishes for you</source>
        <comment>恭喜发财，大吉大利</comment>
        <translation>恭喜發財，大吉大利</translation>
    </message>
    <message>
        <source>Blacklist</source>
        <comment>黑名单</comment>
        <translation>黑名單</translation>
    </message>
    <message>
        <source>The blacklist is empty</source>
        <comment>黑名单为空</comment>
        <translation>黑名單為空</translation>
    </message>
    <message>
        <source>Block user</source>
        <comment>拉黑</comment>
        <translation>拉黑</translation>
    </message>
    <message>
        <source>Cancel</source>
        <comment>取消</comment>
        <translation>取消</translation>
    </message>
    <message>
        <source>Canceled</source>
        <comment>已取消</comment>
        <translation>已取消</translation>
    </message>
    <message>
        <source>Unpin</source>
        <comment>取消置顶</comment>
        <translation>取消置頂</translation>
    </message>
    <message>
        <source>Cancel join</source>
        <comment>取消加入</comment>
        <translation>取消加入</translation>
    </message>
    <message>
        <source>Change batch</source>
        <comment>换一批</comment>
        <translation>換一批</translation>
    </message>
    <message>
        <source>Change group password</source>
        <comment>更换群口令</comment>
        <translation>更換群口令</translation>
    </message>
    <message>
        <source>Chat histories</source>
        <comment>聊天记录</comment>
        <translation>聊天記錄</translation>
    </message>
    <message>
        <source>related chat records</source>
        <comment>条相关聊天记录</comment>
        <translation>條相關聊天記錄</translation>
    </message>
    <message>
        <source>Chats</source>
        <comment>聊天</comment>
        <translation>聊天</translation>
    </message>
    <message>
        <source>Check exchange details</source>
        <comment>查看兑换详情</comment>
        <translation>檢視兌換詳情</translation>
    </message>
    <message>
        <source>Please check the network connection</source>
        <comment>请检查网络连接</comment>
        <translation>請檢查網路連線</translation>
    </message>
    <message>
        <source>Check red envelope details</source>
        <comment>查看红包详情</comment>
        <translation>檢視紅包詳情</translation>
    </message>
    <message>
        <source>Check subscription details</source>
        <comment>查看订阅详情</comment>
        <translation>檢視訂閱詳情</translation>
    </message>
    <message>
        <source>Check transfer details</source>
        <comment>查看转账详情</comment>
        <translation>檢視轉帳詳情</translation>
    </message>
    <message>
        <source>Child group</source>
        <comment>子群</comment>
        <translation>子群</translation>
    </message>
    <message>
        <source>Choose a file</source>
        <comment>选择文件</comment>
        <translation>選擇檔案</translation>
    </message>
    <message>
        <source>Choose a picture</source>
        <comment>选择图片</comment>
        <translation>選擇圖片</translation>
    </message>
    <message>
        <source>Choose file</source>
        <comment>选择文件</comment>
        <translation>選擇檔案</translation>
    </message>
    <message>
        <source>Circle</source>
        <comment>圈子</comment>
        <translation>圈子</translation>
    </message>
    <message>
        <source>Clear history</source>
        <comment>清空聊天记录</comment>
        <translation>清空聊天記錄</translation>
    </message>
    <message>
        <source>Close</source>
        <comment>关闭</comment>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Code existed</source>
        <comment>口令已被使用</comment>
        <translation>口令已被使用</translation>
    </message>
    <message>
        <source>Your join request was rejected</source>
        <comment>你无法加入该群</comment>
        <translation>你無法加入該群</translation>
    </message>
    <message>
        <source>Join group by code</source>
        <comment>口令入群</comment>
        <translation>口令入群</translation>
    </message>
    <message>
        <source>Code error</source>
        <comment>口令错误</comment>
        <translation>口令錯誤</translation>
    </message>
    <message>
        <source>Code expired</source>
        <comment>口令已过期</comment>
        <translation>口令已過期</translation>
    </message>
    <message>
        <source>Invite join only</source>
        <comment>该群仅限邀请加入</comment>
        <translation>該群僅限邀請加入</translation>
    </message>
    <message>
        <source>Collect more</source>
        <comment>收起 更多</comment>
        <translation>收起 更多</translation>
    </message>
    <message>
        <source>Confirm to join</source>
        <comment>确认加入</comment>
        <translation>確認加入</translation>
    </message>
    <message>
        <source>Contacts</source>
        <comment>通讯录</comment>
        <translation>通訊錄</translation>
    </message>
    <message>
        <source>Continue</source>
        <comment>继续编辑</comment>
        <translation>繼續編輯</translation>
    </message>
    <message>
        <source>Copy</source>
        <comment>复制</comment>
        <translation>複製</translation>
    </message>
    <message>
        <source>Create group password</source>
        <comment>创建群口令</comment>
        <translation>建立群口令</translation>
    </message>
    <message>
        <source>Password make to enter the group quickly</source>
        <comment>好友输入口令即可入群</comment>
        <translation>好友輸入口令即可入群</translation>
    </message>
    <message>
        <source>Failed to create the group</source>
        <comment>创建群失败</comment>
        <translation>建立群失敗</translation>
    </message>
    <message>
        <source>Remove duplicate members across groups</source>
        <comment>跨群去重</comment>
        <translation>跨群去重</translation>
    </message>
    <message>
        <source>Cut</source>
        <comment>剪切</comment>
        <translation>剪下</translation>
    </message>
    <message>
        <source>Data editing</source>
        <comment>编辑资料</comment>
        <translation>編輯資料</translation>
    </message>
    <message>
        <source>Deduplicate</source>
        <comment>去重</comment>
        <translation>去重</translation>
    </message>
    <message>
        <source>Members who are already in the bound groups will be removed</source>
        <comment>已在绑定群中的成员将被移除</comment>
        <translation>已在綁定群中的成員將被移除</translation>
    </message>
    <message>
        <source>Delete</source>
        <comment>删除</comment>
        <translation>刪除</translation>
    </message>
    <message>
        <source>Delete and exit</source>
        <comment>删除并退出</comment>
        <translation>刪除並退出</translation>
    </message>
    <message>
        <source>Delete chat</source>
        <comment>删除聊天</comment>
        <translation>刪除聊天</translation>
    </message>
    <message>
        <source>Delete friend</source>
        <comment>删除好友</comment>
        <translation>刪除好友</translation>
    </message>
    <message>
        <source>Friend deleted</source>
        <comment>删除好友成功</comment>
        <translation>刪除好友成功</translation>
    </message>
    <message>
        <source>Delete this friend and the chat history?</source>
        <comment>删除该好友并清空聊天记录？</comment>
        <translation>刪除該好友並清空聊天記錄？</translation>
    </message>
    <message>
        <source>Remove managers</source>
        <comment>删除管理员</comment>
        <translation>刪除管理員</translation>
    </message>
    <message>
        <source>Failed to remove managers</source>
        <comment>删除管理员失败</comment>
        <translation>刪除管理員失敗</translation>
    </message>
    <message>
        <source>Failed to remove members</source>
        <comment>删除成员失败</comment>
        <translation>刪除成員失敗</translation>
    </message>
    <message>
        <source>Members removed</source>
        <comment>删除成员成功</comment>
        <translation>刪除成員成功</translation>
    </message>
    <message>
        <source>Remove members</source>
        <comment>删除成员</comment>
        <translation>刪除成員</translation>
    </message>
    <message>
        <source>Delete notification</source>
        <comment>删除通知</comment>
        <translation>刪除通知</translation>
    </message>
    <message>
        <source>Desktop notification</source>
        <comment>桌面通知</comment>
        <translation>桌面通知</translation>
    </message>
    <message>
        <source>Disband</source>
        <comment>解散</comment>
        <translation>解散</translation>
    </message>
    <message>
        <source>Disbanded</source>
        <comment>已解散</comment>
        <translation>已解散</translation>
    </message>
    <message>
        <source>The group has been disbanded by its owner</source>
        <comment>该群已被群主解散</comment>
        <translation>該群已被群主解散</translation>
    </message>
    <message>
        <source>Disband failed</source>
        <comment>解散失败</comment>
        <translation>解散失敗</translation>
    </message>
    <message>
        <source>The group could not be disbanded, please try again</source>
        <comment>解散群失败，请重试</comment>
        <translation>解散群失敗，請重試</translation>
    </message>
    <message>
        <source>Disband group</source>
        <comment>解散群</comment>
        <translation>解散群</translation>
    </message>
    <message>
        <source>All members will be removed and the group disbanded. Continue?</source>
        <comment>解散后所有成员将被移出群，是否继续？</comment>
        <translation>解散後所有成員將被移出群，是否繼續？</translation>
    </message>
    <message>
        <source>Disbanded</source>
        <comment>解散成功</comment>
        <translation>解散成功</translation>
    </message>
    <message>
        <source>The group has been disbanded</source>
        <comment>该群已解散</comment>
        <translation>該群已解散</translation>
    </message>
    <message>
        <source>Do not disturb</source>
        <comment>消息免打扰</comment>
        <translation>訊息免打擾</translation>
    </message>
    <message>
        <source>No messages for</source>
        <comment>未发言时长</comment>
        <translation>未發言時長</translation>
    </message>
    <message>
        <source>Download</source>
        <comment>下载</comment>
        <translation>下載</translation>
    </message>
    <message>
        <source>Download failed</source>
        <comment>下载失败</comment>
        <translation>下載失敗</translation>
    </message>
    <message>
        <source>Waiting for a click: today's automatic download budget is used up</source>
        <comment>等待点击：今天的自动下载额度已用完</comment>
        <translation>等待點選：今天的自動下載額度已用完</translation>
    </message>
    <message>
        <source>Downloading</source>
        <comment>下载中</comment>
        <translation>下載中</translation>
    </message>
    <message>
        <source>Download template</source>
        <comment>下载模板</comment>
        <translation>下載模板</translation>
    </message>
    <message>
        <source>Download App</source>
        <comment>下载应用</comment>
        <translation>下載應用</translation>
    </message>
    <message>
        <source>[Draft]</source>
        <comment>[草稿]</comment>
        <translation>[草稿]</translation>
    </message>
    <message>
        <source>Ranking</source>
        <comment>龙虎榜</comment>
        <translation>龍虎榜</translation>
    </message>
    <message>
        <source>Drop to paste or send</source>
        <comment>拖放到此处粘贴或发送</comment>
        <translation>拖放到此處貼上或傳送</translation>
    </message>
    <message>
        <source>Drop to send</source>
        <comment>拖放到此处发送</comment>
        <translation>拖放到此處傳送</translation>
    </message>
    <message>
        <source>Emoticon</source>
        <comment>表情</comment>
        <translation>表情</translation>
    </message>
    <message>
        <source>Good afternoon</source>
        <comment>下午好</comment>
        <translation>下午好</translation>
    </message>
    <message>
        <source>Good evening</source>
        <comment>晚上好</comment>
        <translation>晚上好</translation>
    </message>
    <message>
        <source>It is late, take a rest</source>
        <comment>夜深了，注意休息</comment>
        <translation>夜深了，注意休息</translation>
    </message>
    <message>
        <source>Good morning</source>
        <comment>早上好</comment>
        <translation>早上好</translation>
    </message>
    <message>
        <source>Enter code to join group chat</source>
        <comment>输入口令加入群</comment>
        <translation>輸入口令加入群</translation>
    </message>
    <message>
        <source>The text is too long</source>
        <comment>输入内容过长</comment>
        <translation>輸入內容過長</translation>
    </message>
    <message>
        <source>Enter a nickname or user ID</source>
        <comment>输入昵称或用户ID</comment>
        <translation>輸入暱稱或使用者ID</translation>
    </message>
    <message>
        <source>Enter a verification message</source>
        <comment>输入验证信息</comment>
        <translation>輸入驗證訊息</translation>
    </message>
    <message>
        <source> etc. </source>
        <comment> 等</comment>
        <translation> 等</translation>
    </message>
    <message>
        <source>Exchanged</source>
        <comment>已兑换</comment>
        <translation>已兌換</translation>
    </message>
    <message>
        <source>Quick exchange</source>
        <comment>快速兑换</comment>
        <translation>快速兌換</translation>
    </message>
    <message>
        <source>Exit</source>
        <comment>退出</comment>
        <translation>退出</translation>
    </message>
    <message>
        <source>Exit failed</source>
        <comment>退出失败</comment>
        <translation>退出失敗</translation>
    </message>
    <message>
        <source>Could not exit the group, please try again</source>
        <comment>退出群失败，请重试</comment>
        <translation>退出群失敗，請重試</translation>
    </message>
    <message>
        <source>Exit group chat</source>
        <comment>退出群聊</comment>
        <translation>退出群聊</translation>
    </message>
    <message>
        <source>Exit the group chat will no longer receive messages from it</source>
        <comment>退出后将不再接收此群聊消息</comment>
        <translation>退出後將不再接收此群聊訊息</translation>
    </message>
    <message>
        <source>Exited</source>
        <comment>退出成功</comment>
        <translation>退出成功</translation>
    </message>
    <message>
        <source>You have left the group</source>
        <comment>你已退出该群</comment>
        <translation>你已退出該群</translation>
    </message>
    <message>
        <source>Expired</source>
        <comment>已过期</comment>
        <translation>已過期</translation>
    </message>
    <message>
        <source>External share</source>
        <comment>外部分享</comment>
        <translation>外部分享</translation>
    </message>
    <message>
        <source>Faild</source>
        <comment>失败</comment>
        <translation>失敗</translation>
    </message>
    <message>
        <source>File</source>
        <comment>文件</comment>
        <translation>檔案</translation>
    </message>
    <message>
        <source>Unable to send an empty file</source>
        <comment>无法发送空文件</comment>
        <translation>無法傳送空檔案</translation>
    </message>
    <message>
        <source>Current version cannot send file larger than 50M</source>
        <comment>当前版本无法发送大小超过50M的文件</comment>
        <translation>當前版本無法傳送大小超過50M的檔案</translation>
    </message>
    <message>
        <source>Sending files is not allowed</source>
        <comment>不允许发送文件</comment>
        <translation>不允許傳送檔案</translation>
    </message>
    <message>
        <source>The file is not what was announced</source>
        <comment>文件与声明的不符</comment>
        <translation>檔案與聲明的不符</translation>
    </message>
    <message>
        <source>Failed to save the file</source>
        <comment>文件保存失败</comment>
        <translation>檔案儲存失敗</translation>
    </message>
    <message>
        <source>File saved</source>
        <comment>文件保存成功</comment>
        <translation>檔案儲存成功</translation>
    </message>
    <message>
        <source>Filter</source>
        <comment>筛选</comment>
        <translation>篩選</translation>
    </message>
    <message>
        <source>Filter conditions</source>
        <comment>筛选条件</comment>
        <translation>篩選條件</translation>
    </message>
    <message>
        <source>Durations</source>
        <comment>时长</comment>
        <translation>時長</translation>
    </message>
    <message>
        <source>Filtering</source>
        <comment>筛选中</comment>
        <translation>篩選中</translation>
    </message>
    <message>
        <source>Your members are very active ~</source>
        <comment>群成员都很活跃</comment>
        <translation>群成員都很活躍</translation>
    </message>
    <message>
        <source>No members match the conditions</source>
        <comment>没有符合条件的成员</comment>
        <translation>沒有符合條件的成員</translation>
    </message>
    <message>
        <source>Finished</source>
        <comment>已完成</comment>
        <translation>已完成</translation>
    </message>
    <message>
        <source>Pin</source>
        <comment>置顶</comment>
        <translation>置頂</translation>
    </message>
    <message>
        <source>Pinned message</source>
        <comment>置顶消息</comment>
        <translation>置頂訊息</translation>
    </message>
    <message>
        <source>Flash exchange</source>
        <comment>闪兑</comment>
        <translation>閃兌</translation>
    </message>
    <message>
        <source>The file format does not match its content</source>
        <comment>文件格式与内容不符</comment>
        <translation>檔案格式與內容不符</translation>
    </message>
    <message>
        <source>Forward</source>
        <comment>转发</comment>
        <translation>轉發</translation>
    </message>
    <message>
        <source>Forward one by one</source>
        <comment>逐条转发</comment>
        <translation>逐條轉發</translation>
    </message>
    <message>
        <source>Forward to</source>
        <comment>转发给</comment>
        <translation>轉發給</translation>
    </message>
    <message>
        <source>Founder</source>
        <comment>创始人</comment>
        <translation>創始人</translation>
    </message>
    <message>
        <source>Fraud</source>
        <comment>诈骗</comment>
        <translation>詐騙</translation>
    </message>
    <message>
        <source>Friend added</source>
        <comment>添加好友成功</comment>
        <translation>新增好友成功</translation>
    </message>
    <message>
        <source>Friend verification</source>
        <comment>好友验证</comment>
        <translation>好友驗證</translation>
    </message>
    <message>
        <source>Coming soon</source>
        <comment>功能开发中</comment>
        <translation>功能開發中</translation>
    </message>
    <message>
        <source>Function is developing, please try on next version</source>
        <comment>功能开发中，请在下个版本中尝试</comment>
        <translation>功能開發中，請在下個版本中嘗試</translation>
    </message>
    <message>
        <source>获取验证码</source>
        <translation>取得驗證碼</translation>
    </message>
    <message>
        <source>Goto Bottom</source>
        <comment>转到底部</comment>
        <translation>轉到底部</translation>
    </message>
    <message>
        <source>Goto Top</source>
        <comment>转到顶部</comment>
        <translation>轉到頂部</translation>
    </message>
    <message>
        <source>Groups</source>
        <comment>群组</comment>
        <translation>群組</translation>
    </message>
    <message>
        <source>Remove the selected child groups?</source>
        <comment>移除选中的子群？</comment>
        <translation>移除選中的子群？</translation>
    </message>
    <message>
        <source>Click Finished to unbind with the main group</source>
        <comment>移除后子群将成为普通群</comment>
        <translation>移除後子群將成為普通群</translation>
    </message>
    <message>
        <source>Group code</source>
        <comment>群口令</comment>
        <translation>群口令</translation>
    </message>
    <message>
        <source>Edit</source>
        <comment>编辑</comment>
        <translation>編輯</translation>
    </message>
    <message>
        <source>Done</source>
        <comment>完成</comment>
        <translation>完成</translation>
    </message>
    <message>
        <source>Created</source>
        <comment>我创建的群</comment>
        <translation>我建立的群</translation>
    </message>
    <message>
        <source>Joined</source>
        <comment>我加入的群</comment>
        <translation>我加入的群</translation>
    </message>
    <message>
        <source>Managed</source>
        <comment>我管理的群</comment>
        <translation>我管理的群</translation>
    </message>
    <message>
        <source>Group Manager</source>
        <comment>管理员</comment>
        <translation>管理員</translation>
    </message>
    <message>
        <source>The group is full</source>
        <comment>群成员已满</comment>
        <translation>群成員已滿</translation>
    </message>
    <message>
        <source>Group not found</source>
        <comment>群不存在</comment>
        <translation>群不存在</translation>
    </message>
    <message>
        <source>Group notice</source>
        <comment>群公告</comment>
        <translation>群公告</translation>
    </message>
    <message>
        <source>No notice yet, click edit to publish one</source>
        <comment>暂无公告，点击编辑发布</comment>
        <translation>暫無公告，點選編輯發布</translation>
    </message>
    <message>
        <source>No group notice</source>
        <comment>暂无公告</comment>
        <translation>暫無公告</translation>
    </message>
    <message>
        <source>Group notification</source>
        <comment>群通知</comment>
        <translation>群通知</translation>
    </message>
    <message>
        <source>Owner</source>
        <comment>群主</comment>
        <translation>群主</translation>
    </message>
    <message>
        <source>Group settings</source>
        <comment>群设置</comment>
        <translation>群設定</translation>
    </message>
    <message>
        <source>Groups in common</source>
        <comment>共同群聊</comment>
        <translation>共同群聊</translation>
    </message>
    <message>
        <source>Groups you manage</source>
        <comment>你管理的群</comment>
        <translation>你管理的群</translation>
    </message>
    <message>
        <source>Harassment</source>
        <comment>骚扰</comment>
        <translation>騷擾</translation>
    </message>
    <message>
        <source>Has been sent back</source>
        <comment>已退回</comment>
        <translation>已退回</translation>
    </message>
    <message>
        <source>Copied</source>
        <comment>已复制</comment>
        <translation>已複製</translation>
    </message>
    <message>
        <source>Image files</source>
        <comment>图片文件</comment>
        <translation>圖片檔案</translation>
    </message>
    <message>
        <source>Failed to modify the information</source>
        <comment>资料修改失败</comment>
        <translation>資料修改失敗</translation>
    </message>
    <message>
        <source>Introduction</source>
        <comment>简介</comment>
        <translation>簡介</translation>
    </message>
    <message>
        <source>Group introduction</source>
        <comment>群简介</comment>
        <translation>群簡介</translation>
    </message>
    <message>
        <source>Investment agency</source>
        <comment>投资机构</comment>
        <translation>投資機構</translation>
    </message>
    <message>
        <source>Inviting...</source>
        <comment>邀请中</comment>
        <translation>邀請中</translation>
    </message>
    <message>
        <source>Invitation failed</source>
        <comment>邀请失败</comment>
        <translation>邀請失敗</translation>
    </message>
    <message>
        <source>Invitation sent</source>
        <comment>邀请成功</comment>
        <translation>邀請成功</translation>
    </message>
    <message>
        <source>Invite from contacts file</source>
        <comment>从通讯录文件邀请</comment>
        <translation>從通訊錄檔案邀請</translation>
    </message>
    <message>
        <source>The file holds no contacts to invite</source>
        <comment>文件中没有可邀请的联系人</comment>
        <translation>檔案中沒有可邀請的聯絡人</translation>
    </message>
    <message>
        <source>Start inviting</source>
        <comment>开始邀请</comment>
        <translation>開始邀請</translation>
    </message>
    <message>
        <source>You have been forbidden to log in by admin</source>
        <comment>你已被管理员禁止登录</comment>
        <translation>你已被管理員禁止登入</translation>
    </message>
    <message>
        <source>Language</source>
        <comment>语言</comment>
        <translation>語言</translation>
    </message>
    <message>
        <source>launched a flash exchange</source>
        <comment>发起了闪兑</comment>
        <translation>發起了閃兌</translation>
    </message>
    <message>
        <source>This group manager is lazy and leaves nothing...</source>
        <comment>这个群管理员很懒，什么都没有留下...</comment>
        <translation>這個群管理員很懶，什麼都沒有留下...</translation>
    </message>
    <message>
        <source>no intro</source>
        <comment>暂无简介</comment>
        <translation>暫無簡介</translation>
    </message>
    <message>
        <source>Verified</source>
        <comment>已认证</comment>
        <translation>已認證</translation>
    </message>
    <message>
        <source>登录认证中...</source>
        <translation>登入認證中...</translation>
    </message>
    <message>
        <source>Load more</source>
        <comment>查看 更多</comment>
        <translation>檢視 更多</translation>
    </message>
    <message>
        <source>Local upload</source>
        <comment>本地上传</comment>
        <translation>本地上傳</translation>
    </message>
    <message>
        <source>Location</source>
        <comment>位置</comment>
        <translation>位置</translation>
    </message>
    <message>
        <source>登  录</source>
        <translation>登  入</translation>
    </message>
    <message>
        <source>验证码错误，请重新输入</source>
        <translation>驗證碼錯誤，請重新輸入</translation>
    </message>
    <message>
        <source>请输入验证码</source>
        <translation>請輸入驗證碼</translation>
    </message>
    <message>
        <source>Verification code</source>
        <comment>验证码</comment>
        <translation>驗證碼</translation>
    </message>
    <message>
        <source>Login failed</source>
        <comment>登录失败</comment>
        <translation>登入失敗</translation>
    </message>
    <message>
        <source>Login</source>
        <comment>登录</comment>
        <translation>登入</translation>
    </message>
    <message>
        <source>Other login methods</source>
        <comment>其他登录方式</comment>
        <translation>其他登入方式</translation>
    </message>
    <message>
        <source>请输入手机号码</source>
        <translation>請輸入手機號碼</translation>
    </message>
    <message>
        <source>Phone number</source>
        <comment>手机号</comment>
        <translation>手機號</translation>
    </message>
    <message>
        <source>Main group</source>
        <comment>主群</comment>
        <translation>主群</translation>
    </message>
    <message>
        <source>Managers</source>
        <comment>管理员</comment>
        <translation>管理員</translation>
    </message>
    <message>
        <source>The manager does not allow joining</source>
        <comment>管理员禁止入群</comment>
        <translation>管理員禁止入群</translation>
    </message>
    <message>
        <source>The manager bans members of other groups</source>
        <comment>管理员禁止重复成员入群</comment>
        <translation>管理員禁止重複成員入群</translation>
    </message>
    <message>
        <source>Mark all as read</source>
        <comment>全部标为已读</comment>
        <translation>全部標為已讀</translation>
    </message>
    <message>
        <source>Mark as read</source>
        <comment>标为已读</comment>
        <translation>標為已讀</translation>
    </message>
    <message>
        <source>Me</source>
        <comment>我</comment>
        <translation>我</translation>
    </message>
    <message>
        <source>Members</source>
        <comment>成员</comment>
        <translation>成員</translation>
    </message>
    <message>
        <source> members</source>
        <comment>人</comment>
        <translation>人</translation>
    </message>
    <message>
        <source>Message tone</source>
        <comment>消息提示音</comment>
        <translation>訊息提示音</translation>
    </message>
    <message>
        <source>Message too long</source>
        <comment>消息过长</comment>
        <translation>訊息過長</translation>
    </message>
    <message>
        <source>The text you entered is too long to send</source>
        <comment>输入的内容过长，无法发送</comment>
        <translation>輸入的內容過長，無法傳送</translation>
    </message>
    <message>
        <source>Scan with your phone to download</source>
        <comment>手机扫码下载</comment>
        <translation>手機掃碼下載</translation>
    </message>
    <message>
        <source>Money assistant</source>
        <comment>钱包助手</comment>
        <translation>錢包助手</translation>
    </message>
    <message>
        <source>More</source>
        <comment>更多</comment>
        <translation>更多</translation>
    </message>
    <message>
        <source>Select</source>
        <comment>多选</comment>
        <translation>多選</translation>
    </message>
    <message>
        <source>My friend</source>
        <comment>我的好友</comment>
        <translation>我的好友</translation>
    </message>
    <message>
        <source>Myself</source>
        <comment>我自己</comment>
        <translation>我自己</translation>
    </message>
    <message>
        <source>Inviting me to groups needs my approval</source>
        <comment>邀请我进群需要我同意</comment>
        <translation>邀請我進群需要我同意</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <comment>连接中...</comment>
        <translation>連線中...</translation>
    </message>
    <message>
        <source>Network is disconnected, please check the connection</source>
        <comment>网络断开，请检查网络连接</comment>
        <translation>網路斷開，請檢查網路連線</translation>
    </message>
    <message>
        <source>New friend</source>
        <comment>新的朋友</comment>
        <translation>新的朋友</translation>
    </message>
    <message>
        <source>News</source>
        <comment>资讯</comment>
        <translation>資訊</translation>
    </message>
    <message>
        <source>Nickname</source>
        <comment>昵称</comment>
        <translation>暱稱</translation>
    </message>
    <message>
        <source>Nickname in group</source>
        <comment>群昵称</comment>
        <translation>群暱稱</translation>
    </message>
    <message>
        <source>No banned users</source>
        <comment>暂无禁言用户</comment>
        <translation>暫無禁言使用者</translation>
    </message>
    <message>
        <source>There are no friends request yet~</source>
        <comment>暂无好友请求</comment>
        <translation>暫無好友請求</translation>
    </message>
    <message>
        <source>No groups</source>
        <comment>暂无群组</comment>
        <translation>暫無群組</translation>
    </message>
    <message>
        <source>No longer accept selected members to join</source>
        <comment>不再接受所选成员入群</comment>
        <translation>不再接受所選成員入群</translation>
    </message>
    <message>
        <source>No more messages</source>
        <comment>没有更多消息了</comment>
        <translation>沒有更多訊息了</translation>
    </message>
    <message>
        <source>No more notifications</source>
        <comment>没有更多通知了</comment>
        <translation>沒有更多通知了</translation>
    </message>
    <message>
        <source>No more prompts next time</source>
        <comment>不再提示</comment>
        <translation>不再提示</translation>
    </message>
    <message>
        <source>No operation for a long time, please login again for security!</source>
        <comment>由于您长时间未操作，为确保安全，请重新登录！</comment>
        <translation>由於您長時間未操作，為確保安全，請重新登入！</translation>
    </message>
    <message>
        <source>No pending group notifications</source>
        <comment>暂无待处理的群通知</comment>
        <translation>暫無待處理的群通知</translation>
    </message>
    <message>
        <source>No search result</source>
        <comment>无搜索结果</comment>
        <translation>無搜尋結果</translation>
    </message>
    <message>
        <source>This message is not supported, please view it on the phone</source>
        <comment>暂不支持该消息，请在手机上查看</comment>
        <translation>暫不支援該訊息，請在手機上檢視</translation>
    </message>
    <message>
        <source>You are not a friend of the invited users</source>
        <comment>你不是被邀请用户的好友</comment>
        <translation>你不是被邀請使用者的好友</translation>
    </message>
    <message>
        <source>Not a group member</source>
        <comment>不是群成员</comment>
        <translation>不是群成員</translation>
    </message>
    <message>
        <source>The group has disbanded, or you have been removed from the group</source>
        <comment>该群已解散，或你已被移出该群</comment>
        <translation>該群已解散，或你已被移出該群</translation>
    </message>
    <message>
        <source>Notification</source>
        <comment>通知</comment>
        <translation>通知</translation>
    </message>
    <message>
        <source>The users do not meet the group rules</source>
        <comment>用户不符合入群规则</comment>
        <translation>使用者不符合入群規則</translation>
    </message>
    <message>
        <source>Official notification</source>
        <comment>官方通知</comment>
        <translation>官方通知</translation>
    </message>
    <message>
        <source>OK</source>
        <comment>确定</comment>
        <translation>確定</translation>
    </message>
    <message>
        <source>Exit groups</source>
        <comment>一键退群</comment>
        <translation>一鍵退群</translation>
    </message>
    <message>
        <source>Only managers can add members</source>
        <comment>仅管理员可添加成员</comment>
        <translation>僅管理員可新增成員</translation>
    </message>
    <message>
        <source>Only VCF files are supported</source>
        <comment>仅支持VCF文件</comment>
        <translation>僅支援VCF檔案</translation>
    </message>
    <message>
        <source>Open</source>
        <comment>打开</comment>
        <translation>開啟</translation>
    </message>
    <message>
        <source>Open failed</source>
        <comment>打开失败</comment>
        <translation>開啟失敗</translation>
    </message>
    <message>
        <source>File is not exists</source>
        <comment>文件不存在</comment>
        <translation>檔案不存在</translation>
    </message>
    <message>
        <source>Open folder</source>
        <comment>打开文件夹</comment>
        <translation>開啟資料夾</translation>
    </message>
    <message>
        <source>Failed to open the group settings</source>
        <comment>打开群设置失败</comment>
        <translation>開啟群設定失敗</translation>
    </message>
    <message>
        <source>Joining needs approval</source>
        <comment>入群需要验证</comment>
        <translation>入群需要驗證</translation>
    </message>
    <message>
        <source>Operation failed</source>
        <comment>操作失败</comment>
        <translation>操作失敗</translation>
    </message>
    <message>
        <source>Other violations</source>
        <comment>其他违规</comment>
        <translation>其他違規</translation>
    </message>
    <message>
        <source>Paste</source>
        <comment>粘贴</comment>
        <translation>貼上</translation>
    </message>
    <message>
        <source>Pause</source>
        <comment>暂停</comment>
        <translation>暫停</translation>
    </message>
    <message>
        <source>Pay</source>
        <comment>支付</comment>
        <translation>支付</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <comment>没有权限</comment>
        <translation>沒有權限</translation>
    </message>
    <message>
        <source>Phone format Incorrect, please re-enter</source>
        <comment>手机号格式错误，请重新输入</comment>
        <translation>手機號格式錯誤，請重新輸入</translation>
    </message>
    <message>
        <source>Mobile Scan
QR code login</source>
        <comment>手机扫码登录</comment>
        <translation>手機掃碼登入</translation>
    </message>
    <message>
        <source>Open the app on your phone and scan the QR code to log in</source>
        <comment>打开手机应用扫描二维码登录</comment>
        <translation>開啟手機應用掃描QR Code登入</translation>
    </message>
    <message>
        <source>Screenshot the QR code and scan it with your phone</source>
        <comment>截图二维码后用手机扫描</comment>
        <translation>截圖QR Code後用手機掃描</translation>
    </message>
    <message>
        <source>Picture</source>
        <comment>图片</comment>
        <translation>圖片</translation>
    </message>
    <message>
        <source>Play</source>
        <comment>播放</comment>
        <translation>播放</translation>
    </message>
    <message>
        <source>Pornography</source>
        <comment>色情</comment>
        <translation>色情</translation>
    </message>
    <message>
        <source>Price</source>
        <comment>价格</comment>
        <translation>價格</translation>
    </message>
    <message>
        <source>Privacy</source>
        <comment>隐私</comment>
        <translation>隱私</translation>
    </message>
    <message>
        <source>Processing</source>
        <comment>处理中</comment>
        <translation>處理中</translation>
    </message>
    <message>
        <source>Product</source>
        <comment>产品</comment>
        <translation>產品</translation>
    </message>
    <message>
        <source>Project</source>
        <comment>项目</comment>
        <translation>專案</translation>
    </message>
    <message>
        <source>Publish</source>
        <comment>发布</comment>
        <translation>發布</translation>
    </message>
    <message>
        <source>Quick to invite</source>
        <comment>快速邀请</comment>
        <translation>快速邀請</translation>
    </message>
    <message>
        <source>Quit</source>
        <comment>退出</comment>
        <translation>退出</translation>
    </message>
    <message>
        <source>Last price</source>
        <comment>最新价</comment>
        <translation>最新價</translation>
    </message>
    <message>
        <source>High</source>
        <comment>最高价</comment>
        <translation>最高價</translation>
    </message>
    <message>
        <source>Low</source>
        <comment>最低价</comment>
        <translation>最低價</translation>
    </message>
    <message>
        <source>Volume</source>
        <comment>成交量</comment>
        <translation>成交量</translation>
    </message>
    <message>
        <source>Quotes</source>
        <comment>行情</comment>
        <translation>行情</translation>
    </message>
    <message>
        <source>Time</source>
        <comment>时间</comment>
        <translation>時間</translation>
    </message>
    <message>
        <source>Limit reached</source>
        <comment>已达上限</comment>
        <translation>已達上限</translation>
    </message>
    <message>
        <source>The invited users have reached the limit</source>
        <comment>被邀请用户已达上限</comment>
        <translation>被邀請使用者已達上限</translation>
    </message>
    <message>
        <source>Recall</source>
        <comment>撤回</comment>
        <translation>撤回</translation>
    </message>
    <message>
        <source>Received</source>
        <comment>已收到</comment>
        <translation>已收到</translation>
    </message>
    <message>
        <source>Receive messages of the main group</source>
        <comment>接收主群消息</comment>
        <translation>接收主群訊息</translation>
    </message>
    <message>
        <source>Received a red envelope</source>
        <comment>收到红包</comment>
        <translation>收到紅包</translation>
    </message>
    <message>
        <source>Red envelope</source>
        <comment>红包</comment>
        <translation>紅包</translation>
    </message>
    <message>
        <source>Redo</source>
        <comment>重做</comment>
        <translation>重做</translation>
    </message>
    <message>
        <source>Re-edit</source>
        <comment>重新编辑</comment>
        <translation>重新編輯</translation>
    </message>
    <message>
        <source>Refresh retry</source>
        <comment>刷新重试</comment>
        <translation>重新整理重試</translation>
    </message>
    <message>
        <source>Reject</source>
        <comment>拒绝</comment>
        <translation>拒絕</translation>
    </message>
    <message>
        <source>Rejected</source>
        <comment>已拒绝</comment>
        <translation>已拒絕</translation>
    </message>
    <message>
        <source>Release failed</source>
        <comment>解除失败</comment>
        <translation>解除失敗</translation>
    </message>
    <message>
        <source>The child group could not be released</source>
        <comment>子群解除失败</comment>
        <translation>子群解除失敗</translation>
    </message>
    <message>
        <source>Released</source>
        <comment>解除成功</comment>
        <translation>解除成功</translation>
    </message>
    <message>
        <source>The child group has been released</source>
        <comment>子群已解除</comment>
        <translation>子群已解除</translation>
    </message>
    <message>
        <source>Remark</source>
        <comment>备注</comment>
        <translation>備註</translation>
    </message>
    <message>
        <source>Administrator removed</source>
        <comment>移除管理员成功</comment>
        <translation>移除管理員成功</translation>
    </message>
    <message>
        <source>Lift the ban</source>
        <comment>解除禁言</comment>
        <translation>解除禁言</translation>
    </message>
    <message>
        <source>Failed to remove from the blacklist</source>
        <comment>移出黑名单失败</comment>
        <translation>移出黑名單失敗</translation>
    </message>
    <message>
        <source>Removed from the blacklist</source>
        <comment>已移出黑名单</comment>
        <translation>已移出黑名單</translation>
    </message>
    <message>
        <source>Remove inactive members</source>
        <comment>移除不活跃成员</comment>
        <translation>移除不活躍成員</translation>
    </message>
    <message>
        <source>Remove this member</source>
        <comment>移除该成员</comment>
        <translation>移除該成員</translation>
    </message>
    <message>
        <source>Report</source>
        <comment>举报</comment>
        <translation>舉報</translation>
    </message>
    <message>
        <source>Select a reason</source>
        <comment>选择举报原因</comment>
        <translation>選擇舉報原因</translation>
    </message>
    <message>
        <source>Unpin this message?</source>
        <comment>取消置顶该消息？</comment>
        <translation>取消置頂該訊息？</translation>
    </message>
    <message>
        <source>Clear the group notice?</source>
        <comment>清空群公告？</comment>
        <translation>清空群公告？</translation>
    </message>
    <message>
        <source>Clear this chat all history?</source>
        <comment>清空此聊天的全部记录？</comment>
        <translation>清空此聊天的全部記錄？</translation>
    </message>
    <message>
        <source>Delete the selected members?</source>
        <comment>删除所选成员？</comment>
        <translation>刪除所選成員？</translation>
    </message>
    <message>
        <source>Cancel this edit?</source>
        <comment>退出本次编辑？</comment>
        <translation>退出本次編輯？</translation>
    </message>
    <message>
        <source>Are you sure to leave the selected group?</source>
        <comment>退出选中的群？</comment>
        <translation>退出選中的群？</translation>
    </message>
    <message>
        <source>This notice will inform all members, Will it be published?</source>
        <comment>该公告会通知全部群成员，是否发布？</comment>
        <translation>該公告會通知全部群成員，是否發布？</translation>
    </message>
    <message>
        <source>The user is in your blacklist; remove and add as friend?</source>
        <comment>该用户在你的黑名单中，是否移出并添加好友？</comment>
        <translation>該使用者在你的黑名單中，是否移出並新增好友？</translation>
    </message>
    <message>
        <source>重新获取</source>
        <translation>重新取得</translation>
    </message>
    <message>
        <source>Restore</source>
        <comment>还原</comment>
        <translation>還原</translation>
    </message>
    <message>
        <source>Retry</source>
        <comment>重新下载</comment>
        <translation>重新下載</translation>
    </message>
    <message>
        <source>Save as</source>
        <comment>另存为</comment>
        <translation>另存為</translation>
    </message>
    <message>
        <source>Save template</source>
        <comment>保存模板</comment>
        <translation>儲存模板</translation>
    </message>
    <message>
        <source>Screenshot</source>
        <comment>截图</comment>
        <translation>截圖</translation>
    </message>
    <message>
        <source>Screenshot without this window</source>
        <comment>截图时隐藏当前窗口</comment>
        <translation>截圖時隱藏當前視窗</translation>
    </message>
    <message>
        <source>Search</source>
        <comment>搜索</comment>
        <translation>搜尋</translation>
    </message>
    <message>
        <source>Search contacts or groups online</source>
        <comment>在线搜索联系人或群</comment>
        <translation>線上搜尋聯絡人或群</translation>
    </message>
    <message>
        <source>Search phone number or Vorda Chat ID</source>
        <comment>搜索好友</comment>
        <translation>搜尋好友</translation>
    </message>
    <message>
        <source>s</source>
        <comment>秒</comment>
        <translation>秒</translation>
    </message>
    <message>
        <source>Select all</source>
        <comment>全选</comment>
        <translation>全選</translation>
    </message>
    <message>
        <source>Selected</source>
        <comment>已选</comment>
        <translation>已選</translation>
    </message>
    <message>
        <source>Send</source>
        <comment>发送</comment>
        <translation>傳送</translation>
    </message>
    <message>
        <source>Send failed</source>
        <comment>发送失败</comment>
        <translation>傳送失敗</translation>
    </message>
    <message>
        <source>Send file</source>
        <comment>发送文件</comment>
        <translation>傳送檔案</translation>
    </message>
    <message>
        <source>Send friend request</source>
        <comment>发送好友验证</comment>
        <translation>傳送好友驗證</translation>
    </message>
    <message>
        <source>Sending</source>
        <comment>发送中</comment>
        <translation>傳送中</translation>
    </message>
    <message>
        <source>Send message</source>
        <comment>发消息</comment>
        <translation>發訊息</translation>
    </message>
    <message>
        <source>Send picture</source>
        <comment>发送图片</comment>
        <translation>傳送圖片</translation>
    </message>
    <message>
        <source>Send red envelope</source>
        <comment>发红包</comment>
        <translation>發紅包</translation>
    </message>
    <message>
        <source>Friend request sent</source>
        <comment>好友请求已发送</comment>
        <translation>好友請求已傳送</translation>
    </message>
    <message>
        <source>Saved</source>
        <comment>设置成功</comment>
        <translation>設定成功</translation>
    </message>
    <message>
        <source>Show details</source>
        <comment>查看详情</comment>
        <translation>檢視詳情</translation>
    </message>
    <message>
        <source>Banned members</source>
        <comment>禁言名单</comment>
        <translation>禁言名單</translation>
    </message>
    <message>
        <source>Size</source>
        <comment>大小</comment>
        <translation>大小</translation>
    </message>
    <message>
        <source>[Someone @ me]</source>
        <comment>[有人@我]</comment>
        <translation>[有人@我]</translation>
    </message>
    <message>
        <source>'s chat histories</source>
        <comment>成员聊天记录</comment>
        <translation>成員聊天記錄</translation>
    </message>
    <message>
        <source> has recall a message</source>
        <comment> 撤回了一条消息</comment>
        <translation> 撤回了一條訊息</translation>
    </message>
    <message>
        <source>Start download</source>
        <comment>开始下载</comment>
        <translation>開始下載</translation>
    </message>
    <message>
        <source>Stop</source>
        <comment>停止</comment>
        <translation>停止</translation>
    </message>
    <message>
        <source>Subscription</source>
        <comment>订阅</comment>
        <translation>訂閱</translation>
    </message>
    <message>
        <source>Done</source>
        <comment>操作成功</comment>
        <translation>操作成功</translation>
    </message>
    <message>
        <source>Language</source>
        <comment>切换语言</comment>
        <translation>切換語言</translation>
    </message>
    <message>
        <source>Sync to</source>
        <comment>同步到</comment>
        <translation>同步到</translation>
    </message>
    <message>
        <source>Messages will also be sent to the chosen contacts</source>
        <comment>消息将同步发送给选中的联系人</comment>
        <translation>訊息將同步傳送給選中的聯絡人</translation>
    </message>
    <message>
        <source>Sync targets</source>
        <comment>同步对象</comment>
        <translation>同步對象</translation>
    </message>
    <message>
        <source>System settings</source>
        <comment>系统设置</comment>
        <translation>系統設定</translation>
    </message>
    <message>
        <source>Template download failed</source>
        <comment>模板下载失败</comment>
        <translation>模板下載失敗</translation>
    </message>
    <message>
        <source>Template downloaded</source>
        <comment>模板下载成功</comment>
        <translation>模板下載成功</translation>
    </message>
    <message>
        <source>Terms of use</source>
        <comment>使用条款</comment>
        <translation>使用條款</translation>
    </message>
    <message>
        <source>1. Vorda Chat is a messaging service. By signing in you agree to use it lawfully and to respect other users.

2. You are responsible for the content you send. Content that is fraudulent, pornographic, harassing or otherwise unlawful may be reported and removed, and the account that sent it may be suspended.

3. Your messages are stored on your devices and on our servers only as long as needed to deliver them. We do not sell your personal data.</source>
        <comment>使用条款内容</comment>
        <translation>1. Vorda Chat 是一項即時通訊服務。登入即表示你同意合法使用本服務並尊重其他使用者。

2. 你對自己傳送的內容負責。欺詐、色情、騷擾或其他違法內容可能被舉報並刪除，傳送該內容的帳號可能被停用。

3. 你的訊息僅在投遞所需期間儲存在你的裝置和我們的伺服器上。我們不會出售你的個人資料。</translation>
    </message>
    <message>
        <source>Timed out</source>
        <comment>已超时</comment>
        <translation>已超時</translation>
    </message>
    <message>
        <source>Time left</source>
        <comment>剩余时间</comment>
        <translation>剩餘時間</translation>
    </message>
    <message>
        <source>Tips</source>
        <comment>提示</comment>
        <translation>提示</translation>
    </message>
    <message>
        <source>Today's high</source>
        <comment>今日最高</comment>
        <translation>今日最高</translation>
    </message>
    <message>
        <source>Today's low</source>
        <comment>今日最低</comment>
        <translation>今日最低</translation>
    </message>
    <message>
        <source>It's too deserted, so invite your friends to be noisy!</source>
        <comment>这里太冷清了，赶紧邀请好友呱噪起来吧！</comment>
        <translation>這裡太冷清了，趕緊邀請好友呱噪起來吧！</translation>
    </message>
    <message>
        <source>The number of pinned chats has reached the limit</source>
        <comment>置顶聊天已达上限</comment>
        <translation>置頂聊天已達上限</translation>
    </message>
    <message>
        <source>Pin chat</source>
        <comment>置顶聊天</comment>
        <translation>置頂聊天</translation>
    </message>
    <message>
        <source>24h total</source>
        <comment>24小时成交</comment>
        <translation>24小時成交</translation>
    </message>
    <message>
        <source>Change</source>
        <comment>涨跌幅</comment>
        <translation>漲跌幅</translation>
    </message>
    <message>
        <source>Transfer</source>
        <comment>转账</comment>
        <translation>轉帳</translation>
    </message>
    <message>
        <source>Transfer group</source>
        <comment>转让群</comment>
        <translation>轉讓群</translation>
    </message>
    <message>
        <source>Transfer failed</source>
        <comment>转让失败</comment>
        <translation>轉讓失敗</translation>
    </message>
    <message>
        <source>Transferred</source>
        <comment>转让成功</comment>
        <translation>轉讓成功</translation>
    </message>
    <message>
        <source>The group has been transferred</source>
        <comment>群已转让</comment>
        <translation>群已轉讓</translation>
    </message>
    <message>
        <source>Transfer to</source>
        <comment>转让给</comment>
        <translation>轉讓給</translation>
    </message>
    <message>
        <source>Translate</source>
        <comment>翻译</comment>
        <translation>翻譯</translation>
    </message>
    <message>
        <source>Vorda Chat ID: </source>
        <comment>ID</comment>
        <translation>ID</translation>
    </message>
    <message>
        <source>Unable to transfer</source>
        <comment>无法转让</comment>
        <translation>無法轉讓</translation>
    </message>
    <message>
        <source>There is no member to transfer the group to</source>
        <comment>没有可以转让的成员</comment>
        <translation>沒有可以轉讓的成員</translation>
    </message>
    <message>
        <source>Unbind</source>
        <comment>解除绑定</comment>
        <translation>解除綁定</translation>
    </message>
    <message>
        <source>Under construction</source>
        <comment>建设中</comment>
        <translation>建設中</translation>
    </message>
    <message>
        <source>Undo</source>
        <comment>撤销</comment>
        <translation>撤銷</translation>
    </message>
    <message>
        <source>[Unknown type message]</source>
        <comment>[未知类型消息]</comment>
        <translation>[未知類型訊息]</translation>
    </message>
    <message>
        <source>Unpin chat</source>
        <comment>取消置顶</comment>
        <translation>取消置頂</translation>
    </message>
    <message>
        <source>Update log</source>
        <comment>更新日志</comment>
        <translation>更新日誌</translation>
    </message>
    <message>
        <source>Update now</source>
        <comment>立即更新</comment>
        <translation>立即更新</translation>
    </message>
    <message>
        <source>Updated</source>
        <comment>修改成功</comment>
        <translation>修改成功</translation>
    </message>
    <message>
        <source>Your information has been updated</source>
        <comment>资料已更新</comment>
        <translation>資料已更新</translation>
    </message>
    <message>
        <source>Upgrade group</source>
        <comment>升级群</comment>
        <translation>升級群</translation>
    </message>
    <message>
        <source>Profile</source>
        <comment>个人资料</comment>
        <translation>個人資料</translation>
    </message>
    <message>
        <source>Value</source>
        <comment>市值</comment>
        <translation>市值</translation>
    </message>
    <message>
        <source>Value rank</source>
        <comment>市值排名</comment>
        <translation>市值排名</translation>
    </message>
    <message>
        <source>Version</source>
        <comment>版本</comment>
        <translation>版本</translation>
    </message>
    <message>
        <source>New version available</source>
        <comment>发现新版本</comment>
        <translation>發現新版本</translation>
    </message>
    <message>
        <source>Version: </source>
        <comment>版本：</comment>
        <translation>版本：</translation>
    </message>
    <message>
        <source>Video</source>
        <comment>视频</comment>
        <translation>影片</translation>
    </message>
    <message>
        <source>Vorda card</source>
        <comment>名片</comment>
        <translation>名片</translation>
    </message>
    <message>
        <source>Vorda Chat</source>
        <comment>Vorda Chat</comment>
        <translation>Vorda Chat</translation>
    </message>
    <message>
        <source>Vorda Chat Contacts</source>
        <comment>联系人</comment>
        <translation>聯絡人</translation>
    </message>
    <message>
        <source>Vorda Chat Groups</source>
        <comment>群组</comment>
        <translation>群組</translation>
    </message>
    <message>
        <source>Vorda translate</source>
        <comment>Vorda 翻译</comment>
        <translation>Vorda 翻譯</translation>
    </message>
    <message>
        <source>Pay Notification</source>
        <comment>Vorda Pay 通知</comment>
        <translation>Vorda Pay 通知</translation>
    </message>
    <message>
        <source>Start your digital life here</source>
        <comment>从这里开启你的数字生活</comment>
        <translation>從這裡開啟你的數位生活</translation>
    </message>
    <message>
        <source>Welcome to</source>
        <comment>欢迎来到</comment>
        <translation>歡迎來到</translation>
    </message>
    <message>
        <source>No permission</source>
        <comment>无权限</comment>
        <translation>無權限</translation>
    </message>
    <message>
        <source>You have no permission for this operation</source>
        <comment>你没有该操作的权限</comment>
        <translation>你沒有該操作的權限</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <comment>昨天</comment>
        <translation>昨天</translation>
    </message>
    <message>
        <source>You have recall a message</source>
        <comment>你撤回了一条消息</comment>
        <translation>你撤回了一條訊息</translation>
    </message>
    <message>
        <source>%1 to send, %2 to wrap.</source>
        <comment>%1 发送，%2 换行</comment>
        <translation>%1 傳送，%2 換行</translation>
    </message>
    <message>
        <source>Select up to %1 managers this time</source>
        <comment>本次最多选择%1个管理员</comment>
        <translation>本次最多選擇%1個管理員</translation>
    </message>
    <message>
        <source>Members: %1</source>
        <comment>成员: %1人</comment>
        <translation>成員: %1人</translation>
    </message>
    <message>
        <source>Limit %2: %1 characters left out</source>
        <comment>超出%2字上限，已略去%1字</comment>
        <translation>超出%2字上限，已略去%1字</translation>
    </message>
    <message>
        <source>Disband: %1</source>
        <comment>解散: %1</comment>
        <translation>解散: %1</translation>
    </message>
    <message>
        <source>%1 member(s) select</source>
        <comment>已选择%1个联系人</comment>
        <translation>已選擇%1個聯絡人</translation>
    </message>
    <message>
        <source>%1 requests to create subgroup %2</source>
        <comment>%1请求创建子群%2</comment>
        <translation>%1請求建立子群%2</translation>
    </message>
    <message>
        <source>%1 has allowed you to create subgroup %2 requests</source>
        <comment>%1允许了你创建子群%2的申请</comment>
        <translation>%1允許了你建立子群%2的申請</translation>
    </message>
    <message>
        <source>%1 has rejected your request to create subgroup %2</source>
        <comment>%1拒绝了你创建子群%2的申请</comment>
        <translation>%1拒絕了你建立子群%2的申請</translation>
    </message>
    <message>
        <source>%1 add you as the administrator of %2, do you agree?</source>
        <comment>%1添加您为%2的管理员，是否同意？</comment>
        <translation>%1新增您為%2的管理員，是否同意？</translation>
    </message>
    <message>
        <source>%1 agrees to be the administrator of %2</source>
        <comment>%1同意成为%2的管理员</comment>
        <translation>%1同意成為%2的管理員</translation>
    </message>
    <message>
        <source>%1 refuses to become the administrator of %2</source>
        <comment>%1拒绝成为%2的管理员</comment>
        <translation>%1拒絕成為%2的管理員</translation>
    </message>
    <message>
        <source>%1 invites you to join %2</source>
        <comment>%1邀请您加入%2</comment>
        <translation>%1邀請您加入%2</translation>
    </message>
    <message>
        <source>%1 accepts your invitation and joins %2</source>
        <comment>%1接受了您的邀请并加入%2</comment>
        <translation>%1接受了您的邀請並加入%2</translation>
    </message>
    <message>
        <source>%1 rejected the invitation to join %2</source>
        <comment>%1拒绝了加入%2的邀请</comment>
        <translation>%1拒絕了加入%2的邀請</translation>
    </message>
    <message>
        <source>Your account is logged in on another device at %1. This client has logged out. If that is not you, please change your login password in time.</source>
        <comment>当前帐号于%1已在其它设备上登录。此客户端已退出登录。如这不是你的操作，请及时修改密码。</comment>
        <translation>當前帳號於%1已在其它裝置上登入。此客戶端已退出登入。如這不是你的操作，請及時修改密碼。</translation>
    </message>
    <message>
        <source>%1 new messages</source>
        <comment>%1条新消息</comment>
        <translation>%1條新訊息</translation>
    </message>
    <message>
        <source>%1 unread messages</source>
        <comment>%1条未读消息</comment>
        <translation>%1條未讀訊息</translation>
    </message>
    <message>
        <source>Received %1 transfer</source>
        <comment>收到%1的转帐</comment>
        <translation>收到%1的轉帳</translation>
    </message>
    <message>
        <source>You focus on %1 in group chat %2</source>
        <comment>你在群聊 %2 中盯住了 %1</comment>
        <translation>你在群聊 %2 中盯住了 %1</translation>
    </message>
    <message>
        <source>Select up to %1 groups this time</source>
        <comment>本次最多选择%1个群</comment>
        <translation>本次最多選擇%1個群</translation>
    </message>
    <message>
        <source>%1 group(s) select</source>
        <comment>已选择%1个群组</comment>
        <translation>已選擇%1個群組</translation>
    </message>
    <message>
        <source>%1 user(s) select</source>
        <comment>已选择%1个成员</comment>
        <translation>已選擇%1個成員</translation>
    </message>
    <message>
        <source>Select up to %1 contacts and groups</source>
        <comment>最多选择%1个联系人和群组</comment>
        <translation>最多選擇%1個聯絡人和群組</translation>
    </message>
    <message>
        <source>%1 days</source>
        <comment>%1天</comment>
        <translation>%1天</translation>
    </message>
    <message>
        <source>Confirm remove %1 members</source>
        <comment>确定移除（%1）人</comment>
        <translation>確定移除（%1）人</translation>
    </message>
    <message>
        <source>Are you sure you want to remove the selected %1 group members?</source>
        <comment>你确定要移除选中的%1个群成员吗？</comment>
        <translation>你確定要移除選中的%1個群成員嗎？</translation>
    </message>
    <message>
        <source>Exit group successfully: %1</source>
        <comment>成功退群：%1个</comment>
        <translation>成功退群：%1個</translation>
    </message>
    <message>
        <source>Exit group successfully: %1,
unsuccessfully: %2</source>
        <comment>成功退群：%1个，
失败退群：%2个</comment>
        <translation>成功退群：%1個，
失敗退群：%2個</translation>
    </message>
    <message>
        <source>Processing... please wait:
%1/%2</source>
        <comment>正在处理中，请稍候：
%1/%2</comment>
        <translation>正在處理中，請稍候：
%1/%2</translation>
    </message>
    <message>
        <source>Hello, I am %1, I am very glad to meet you!</source>
        <comment>你好，我是%1，很高兴认识你！</comment>
        <translation>你好，我是%1，很高興認識你！</translation>
    </message>
    <message>
        <source>%1 has been opened the invited to group verification, please wait for the other party to agree to enter the group invitation</source>
        <comment>%1已开启被邀请进群验证，请等待对方同意进群邀请</comment>
        <translation>%1已開啟被邀請進群驗證，請等待對方同意進群邀請</translation>
    </message>
    <message>
        <source>The manager prohibits %1 from joining the group</source>
        <comment>管理员禁止%1加入群组</comment>
        <translation>管理員禁止%1加入群組</translation>
    </message>
    <message>
        <source>%1 has joined the maximum number of groups, add failed</source>
        <comment>%1加入的群组数量已达上限，添加失败</comment>
        <translation>%1加入的群組數量已達上限，新增失敗</translation>
    </message>
    <message>
        <source>You are not a friend of %1, please add a friend first.</source>
        <comment>你不是%1的好友，请添加好友后再进行操作</comment>
        <translation>你不是%1的好友，請新增好友後再進行操作</translation>
    </message>
    <message>
        <source>%1 refused to join the group chat</source>
        <comment>%1拒绝加入群聊</comment>
        <translation>%1拒絕加入群聊</translation>
    </message>
    <message>
        <source>The group administrator has enabled the cross-group repeat member forbidden setting. %1%2needs to exit the group "%3" first and then enter the current group.</source>
        <comment>群管理员已开启跨群重复成员禁入设置，%1%2需要先退出群 “%3”，再进入当前群</comment>
        <translation>群管理員已開啟跨群重複成員禁入設定，%1%2需要先退出群 “%3”，再進入當前群</translation>
    </message>
    <message>
        <source> etc. </source>
        <comment> 等用户</comment>
        <translation> 等使用者</translation>
    </message>
    <message>
        <source>The %1 users you have invited have been invited to enter the group verification, Please wait for the other party to agree to the group invitation</source>
        <comment>你邀请的%1个用户已开启被邀请进群验证，请等待对方同意进群邀请</comment>
        <translation>你邀請的%1個使用者已開啟被邀請進群驗證，請等待對方同意進群邀請</translation>
    </message>
    <message>
        <source>%1 users you invited have been invited to enter the group verification, The remaining users do not meet the group entry rules and the addition fails</source>
        <comment>您邀请的%1个用户已开启被邀请进群验证，其余用户不符合进群规则，添加失败</comment>
        <translation>您邀請的%1個使用者已開啟被邀請進群驗證，其餘使用者不符合進群規則，新增失敗</translation>
    </message>
</context>
<context>
    <name>HEmojiListModel</name>
    <message>
        <source>beating</source>
        <comment>挨打</comment>
        <translation>挨打</translation>
    </message>
    <message>
        <source>Arrogance</source>
        <comment>傲慢</comment>
        <translation>傲慢</translation>
    </message>
    <message>
        <source>despise</source>
        <comment>鄙视</comment>
        <translation>鄙視</translation>
    </message>
    <message>
        <source>ShutUp</source>
        <comment>闭嘴</comment>
        <translation>閉嘴</translation>
    </message>
    <message>
        <source>avarice</source>
        <comment>财迷</comment>
        <translation>財迷</translation>
    </message>
    <message>
        <source>WipePerspiration</source>
        <comment>擦汗</comment>
        <translation>擦汗</translation>
    </message>
    <message>
        <source>BigRedLip</source>
        <comment>大红唇</comment>
        <translation>大紅唇</translation>
    </message>
    <message>
        <source>BigLaugh</source>
        <comment>大笑</comment>
        <translation>大笑</translation>
    </message>
    <message>
        <source>Proud</source>
        <comment>得意</comment>
        <translation>得意</translation>
    </message>
    <message>
        <source>daze</source>
        <comment>发呆</comment>
        <translation>發呆</translation>
    </message>
    <message>
        <source>ThrowKiss</source>
        <comment>飞吻</comment>
        <translation>飛吻</translation>
    </message>
    <message>
        <source>Struggle</source>
        <comment>奋斗</comment>
        <translation>奮鬥</translation>
    </message>
    <message>
        <source>Anger</source>
        <comment>愤怒</comment>
        <translation>憤怒</translation>
    </message>
    <message>
        <source>embarrassed</source>
        <comment>尴尬</comment>
        <translation>尷尬</translation>
    </message>
    <message>
        <source>Shy</source>
        <comment>害羞</comment>
        <translation>害羞</translation>
    </message>
    <message>
        <source>ASERE</source>
        <comment>嘿哈</comment>
        <translation>嘿哈</translation>
    </message>
    <message>
        <source>smirk</source>
        <comment>奸笑</comment>
        <translation>奸笑</translation>
    </message>
    <message>
        <source>false</source>
        <comment>奸诈</comment>
        <translation>奸詐</translation>
    </message>
    <message>
        <source>Hunger</source>
        <comment>饥饿</comment>
        <translation>飢餓</translation>
    </message>
    <message>
        <source>Panic</source>
        <comment>惊恐</comment>
        <translation>驚恐</translation>
    </message>
    <message>
        <source>Frightened</source>
        <comment>惊吓</comment>
        <translation>驚嚇</translation>
    </message>
    <message>
        <source>wit</source>
        <comment>机智</comment>
        <translation>機智</translation>
    </message>
    <message>
        <source>happy</source>
        <comment>开心</comment>
        <translation>開心</translation>
    </message>
    <message>
        <source>nose-picking</source>
        <comment>抠鼻子</comment>
        <translation>摳鼻子</translation>
    </message>
    <message>
        <source>Cry</source>
        <comment>哭</comment>
        <translation>哭</translation>
    </message>
    <message>
        <source>Skeleton</source>
        <comment>骷髅</comment>
        <translation>骷髏</translation>
    </message>
    <message>
        <source>Trapped</source>
        <comment>困</comment>
        <translation>困</translation>
    </message>
    <message>
        <source>ColdSweat</source>
        <comment>冷汗</comment>
        <translation>冷汗</translation>
    </message>
    <message>
        <source>Blush</source>
        <comment>脸红</comment>
        <translation>臉紅</translation>
    </message>
    <message>
        <source>Sweat</source>
        <comment>流汗</comment>
        <translation>流汗</translation>
    </message>
    <message>
        <source>ActingCute</source>
        <comment>卖萌</comment>
        <translation>賣萌</translation>
    </message>
    <message>
        <source>Abuse</source>
        <comment>谩骂</comment>
        <translation>謾罵</translation>
    </message>
    <message>
        <source>BeGrieved</source>
        <comment>难过</comment>
        <translation>難過</translation>
    </message>
    <message>
        <source>Vomiting</source>
        <comment>呕吐</comment>
        <translation>嘔吐</translation>
    </message>
    <message>
        <source>Knock</source>
        <comment>敲打</comment>
        <translation>敲打</translation>
    </message>
    <message>
        <source>Kiss</source>
        <comment>亲亲</comment>
        <translation>親親</translation>
    </message>
    <message>
        <source>Embarrassing</source>
        <comment>糗大了</comment>
        <translation>糗大了</translation>
    </message>
    <message>
        <source>Saucy</source>
        <comment>色</comment>
        <translation>色</translation>
    </message>
    <message>
        <source>SpecialVexed</source>
        <comment>神烦狗</comment>
        <translation>神煩狗</translation>
    </message>
    <message>
        <source>Angry</source>
        <comment>生气</comment>
        <translation>生氣</translation>
    </message>
    <message>
        <source>Sleep</source>
        <comment>睡觉</comment>
        <translation>睡覺</translation>
    </message>
    <message>
        <source>sorry</source>
        <comment>抱歉</comment>
        <translation>抱歉</translation>
    </message>
    <message>
        <source>Failure</source>
        <comment>衰</comment>
        <translation>衰</translation>
    </message>
    <message>
        <source>mischief</source>
        <comment>淘气</comment>
        <translation>淘氣</translation>
    </message>
    <message>
        <source>Naughty</source>
        <comment>调皮</comment>
        <translation>調皮</translation>
    </message>
    <message>
        <source>surrender</source>
        <comment>投降</comment>
        <translation>投降</translation>
    </message>
    <message>
        <source>SecretlyLaugh</source>
        <comment>偷笑</comment>
        <translation>偷笑</translation>
    </message>
    <message>
        <source>VomitingBlood</source>
        <comment>吐血</comment>
        <translation>吐血</translation>
    </message>
    <message>
        <source>Injustice</source>
        <comment>委屈</comment>
        <translation>委屈</translation>
    </message>
    <message>
        <source>Smile</source>
        <comment>微笑</comment>
        <translation>微笑</translation>
    </message>
    <message>
        <source>facepalm</source>
        <comment>捂脸</comment>
        <translation>捂臉</translation>
    </message>
    <message>
        <source>boring</source>
        <comment>无聊</comment>
        <translation>無聊</translation>
    </message>
    <message>
        <source>speechless</source>
        <comment>无语</comment>
        <translation>無語</translation>
    </message>
    <message>
        <source>Laugh</source>
        <comment>笑</comment>
        <translation>笑</translation>
    </message>
    <message>
        <source>SHH</source>
        <comment>小声点</comment>
        <translation>小聲點</translation>
    </message>
    <message>
        <source>Insidious</source>
        <comment>阴险</comment>
        <translation>陰險</translation>
    </message>
    <message>
        <source>Doubt</source>
        <comment>疑问</comment>
        <translation>疑問</translation>
    </message>
    <message>
        <source>Dizzy</source>
        <comment>晕</comment>
        <translation>暈</translation>
    </message>
    <message>
        <source>Goodbye</source>
        <comment>再见</comment>
        <translation>再見</translation>
    </message>
    <message>
        <source>frown</source>
        <comment>皱眉</comment>
        <translation>皺眉</translation>
    </message>
</context>
</TS>
